// Keeps only the bright parts of the image, faded in smoothly between low and high.
// The largest channel decides, so saturated colours pass although their luma is low.

struct ThresholdParams {
  low: f32,
  high: f32,
  _pad1: f32,
  _pad2: f32,
};

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@group(0) @binding(2) var<uniform> params: ThresholdParams;

@fragment
fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {
  let x = textureSample(src, samp, uv).rgb;
  let m = max(max(x.r, x.g), x.b);
  let t = smoothstep(params.low, params.high, m);
  return vec4f(x * t, 1.0);
}
