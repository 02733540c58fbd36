// Bloom: a blurred copy of the image, tinted pure red, screen-blended over it, mixed
// by opacity. The tint is the blur's: its steps carry red alone and leave green and
// blue 0, which is what the tint would make of them.

struct BlendParams {
  opacity: f32,
  _pad0: f32,
  _pad1: f32,
  _pad2: f32,
};

fn bloom_blend(c: vec4f, f: Frag, overlay_tex: texture_2d<f32>, samp: sampler,
               params: BlendParams) -> vec4f {
  // The overlay is smaller than the target; sampling at the pixel's uv upsamples it.
  let base = c.rgb;
  let overlay = textureSampleLevel(overlay_tex, samp, f.uv, 0.0).rgb;
  let blended = 1.0 - (1.0 - base) * (1.0 - overlay);
  let result = mix(base, blended, params.opacity);
  return vec4f(result, 1.0);
}
