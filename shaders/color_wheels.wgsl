// Lift / gamma / gain per channel. Lift fades out towards white, gain multiplies,
// gamma acts as its reciprocal so values above 1 brighten the midtones.

struct ColorWheelsParams {
  liftR: f32,
  liftG: f32,
  liftB: f32,
  _pad0: f32,
  gammaR: f32,
  gammaG: f32,
  gammaB: f32,
  _pad1: f32,
  gainR: f32,
  gainG: f32,
  gainB: f32,
  _pad2: f32,
};

fn wheels_component(v: f32, lift: f32, gamma: f32, gain: f32, with_gamma: bool) -> f32 {
  let lifted = clamp(v * gain + lift * (1.0 - v), 0.0, 1.0);
  if (!with_gamma) {
    return lifted;
  }
  // A gamma of 0 or below would blow up the exponent; 0.01 is the floor.
  return pow(lifted, 1.0 / max(gamma, 0.01));
}

// The wheels with the gamma left out when `gamma` is false: the renderer passes a
// constant false when every exponent of the record is exactly 1.
fn color_wheels(color: vec4f, params: ColorWheelsParams, gamma: bool) -> vec4f {
  let c = color.rgb;
  let graded = vec3f(
      wheels_component(c.r, params.liftR, params.gammaR, params.gainR, gamma),
      wheels_component(c.g, params.liftG, params.gammaG, params.gainG, gamma),
      wheels_component(c.b, params.liftB, params.gammaB, params.gainB, gamma));
  return vec4f(graded, 1.0);
}
