// One axis of the halation scatter: per channel, a weighted sum of a sharp core and a
// long tail Gaussian, widest in red and narrowest in blue. All channels share the tap
// range of the widest kernel.

struct ScatterBlurParams {
  dir: vec2f,
  _pad: vec2f,
  sigma: vec4f,
  psf0: vec2f,
  psf1: vec2f,
};

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@group(0) @binding(2) var<uniform> p: ScatterBlurParams;

fn gauss(i: f32, s: f32) -> f32 {
  let ss = max(s, 0.001);
  return exp(-(i * i) / (2.0 * ss * ss));
}

fn psf_weight(fi: f32, s: f32) -> f32 {
  return p.psf0.y * gauss(fi, s * p.psf0.x) + p.psf1.y * gauss(fi, s * p.psf1.x);
}

@fragment
fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {
  let sigma = max(p.sigma.xyz, vec3f(0.001));
  let sigmaMax = max(max(sigma.x, sigma.y), sigma.z);
  let scaleMax = max(p.psf0.x, p.psf1.x);
  // Uniform loop bound (see gaussian_blur.wgsl); the writer caps the sigmas.
  let radius = i32(ceil(sigmaMax * scaleMax * 3.0));
  var color = vec3f(0.0);
  var weight = vec3f(0.0);
  for (var i: i32 = -radius; i <= radius; i = i + 1) {
    let fi = f32(i);
    let s = textureSample(src, samp, uv + p.dir * fi).rgb;
    let w = vec3f(psf_weight(fi, sigma.x), psf_weight(fi, sigma.y), psf_weight(fi, sigma.z));
    color = color + s * w;
    weight = weight + w;
  }
  return vec4f(color / weight, 1.0);
}
