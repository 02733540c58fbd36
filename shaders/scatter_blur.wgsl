// One axis of the halation scatter: per channel, a weighted sum of a sharp core and a
// long tail Gaussian, widest in red and narrowest in blue. All channels share the tap
// range of the widest kernel. As with the Gaussian blur, the renderer turns the record
// into per-tap weights once, so the shader only sums.

struct ScatterBlurParams {
  dir: vec2f,
  _pad: vec2f,
  sigma: vec4f,
  psf0: vec2f,
  psf1: vec2f,
};

// weights[i].rgb: the normalised per-channel weight of the taps at +i and -i.
struct ScatterKernel {
  header: KernelHeader,
  weights: array<vec4f, 257>,
};

fn scatter_blur(src: texture_2d<f32>, samp: sampler, f: Frag, k: ptr<uniform, ScatterKernel>) -> vec4f {
  var color = (*k).weights[0].rgb * textureSampleLevel(src, samp, f.uv, 0.0).rgb;
  for (var i: i32 = 1; i <= (*k).header.radius; i = i + 1) {
    let d = (*k).header.direction * f32(i);
    let a = textureSampleLevel(src, samp, f.uv + d, 0.0).rgb;
    let b = textureSampleLevel(src, samp, f.uv - d, 0.0).rgb;
    color = color + (*k).weights[i].rgb * (a + b);
  }
  return vec4f(color, 1.0);
}
