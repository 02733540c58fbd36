// sRGB transfer functions (IEC 61966-2-1) in both directions. The renderer calls the
// curve of the pass's direction (its record) directly.

struct ColorspaceParams {
  direction: f32,
  _pad0: f32,
  _pad1: f32,
  _pad2: f32,
};

// Both segments are computed and selected per channel, so the linear segment never
// takes the (possibly NaN) power result.
fn srgb_to_linear(c: vec3f) -> vec3f {
  let lo = c / 12.92;
  let hi = pow((c + 0.055) / 1.055, vec3f(2.4));
  return select(hi, lo, c <= vec3f(0.04045));
}

fn linear_to_srgb(c: vec3f) -> vec3f {
  let lo = c * 12.92;
  let hi = 1.055 * pow(c, vec3f(1.0 / 2.4)) - 0.055;
  return select(hi, lo, c <= vec3f(0.0031308));
}
