// One axis of a separable Gaussian blur. A zero direction with a tiny sigma samples
// one point only, which makes this a plain bilinear copy (used to downsample).

struct BlurParams {
  direction: vec2f,
  sigma: f32,
  _pad: f32,
};

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@group(0) @binding(2) var<uniform> params: BlurParams;

@fragment
fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {
  let sigma = max(params.sigma, 0.001);
  // The loop bound comes from the uniform record, so the loop stays in uniform
  // control flow; the record writer caps sigma to bound the tap count.
  let radius = i32(ceil(sigma * 3.0));
  var color = vec3f(0.0);
  var weight: f32 = 0.0;
  for (var i: i32 = -radius; i <= radius; i = i + 1) {
    let w = exp(-f32(i * i) / (2.0 * sigma * sigma));
    color = color + w * textureSample(src, samp, uv + params.direction * f32(i)).rgb;
    weight = weight + w;
  }
  // The centre tap has weight 1, so the sum is never 0.
  return vec4f(color / weight, 1.0);
}
