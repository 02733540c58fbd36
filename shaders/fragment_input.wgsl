// What every effect function may know about the pixel it shades. The composed entry
// point fills it once and hands it to each effect of the pass.

struct Frag {
  // Position in the target, 0..1 from the top left (the vertex stage's output).
  uv: vec2f,
  // The target texel being shaded; the same texel of a same-sized source.
  pixel: vec2i,
  // Size of the pass's source image in texels.
  size: vec2f,
};

// Every composed pass over a texture source also defines
//   fn source_texel(p: vec2i) -> vec4f
// the source's texel p, read whichever way is cheapest on the device (see compose.h).

// The colour as an rgba16float image between two passes would hold it: the mantissa
// cut to half precision, toward zero, which is how the software Vulkan driver stores
// half floats. Effects joined into one pass thus see the values they saw as separate
// passes, and the frames stay the same byte for byte there.
fn as_stored_half(c: vec4f) -> vec4f {
  return bitcast<vec4f>(bitcast<vec4u>(c) & vec4u(0xffffe000u));
}
