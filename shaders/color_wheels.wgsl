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

fn wheels_component(v: f32, lift: f32, gamma: f32, gain: f32) -> f32 {
  let lifted = clamp(v * gain + lift * (1.0 - v), 0.0, 1.0);
  // A gamma of 0 or below would blow up the exponent; 0.01 is the floor.
  return pow(lifted, 1.0 / max(gamma, 0.01));
}

fn color_wheels(color: vec4f, params: ColorWheelsParams) -> vec4f {
  let c = color.rgb;
  let graded = vec3f(
      wheels_component(c.r, params.liftR, params.gammaR, params.gainR),
      wheels_component(c.g, params.liftG, params.gammaG, params.gainG),
      wheels_component(c.b, params.liftB, params.gammaB, params.gainB));
  return vec4f(graded, 1.0);
}
