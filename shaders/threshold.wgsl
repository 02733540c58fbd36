// Keeps only the bright parts of the image, faded in smoothly between low and high.
// The largest channel decides, so saturated colours pass although their luma is low.

struct ThresholdParams {
  low: f32,
  high: f32,
  _pad1: f32,
  _pad2: f32,
};

fn threshold(c: vec4f, params: ThresholdParams) -> vec4f {
  let x = c.rgb;
  let m = max(max(x.r, x.g), x.b);
  let t = smoothstep(params.low, params.high, m);
  return vec4f(x * t, 1.0);
}
