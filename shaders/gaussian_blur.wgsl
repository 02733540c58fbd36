// One axis of a separable Gaussian blur. The weights depend only on the tap, never on
// the pixel, so the renderer computes them once from the record (sigma, direction)
// and the shader only sums. A zero direction with a tiny sigma is a plain copy; the
// downsampling copy is therefore `blur_copy` after a filtered read.

struct BlurParams {
  direction: vec2f,
  sigma: f32,
  _pad: f32,
};

// The kernel the renderer derives from BlurParams: weights[i], four to a vector, is
// the normalised weight of the taps at +i and -i.
struct BlurKernel {
  header: KernelHeader,
  weights: array<vec4f, 65>,
};

fn blur_weight(k: ptr<uniform, BlurKernel>, i: i32) -> f32 {
  return (*k).weights[i >> 2u][i & 3];
}

fn gaussian_blur(src: texture_2d<f32>, samp: sampler, f: Frag, k: ptr<uniform, BlurKernel>) -> vec4f {
  var color = blur_weight(k, 0) * textureSampleLevel(src, samp, f.uv, 0.0).rgb;
  for (var i: i32 = 1; i <= (*k).header.radius; i = i + 1) {
    let d = (*k).header.direction * f32(i);
    let a = textureSampleLevel(src, samp, f.uv + d, 0.0).rgb;
    let b = textureSampleLevel(src, samp, f.uv - d, 0.0).rgb;
    color = color + blur_weight(k, i) * (a + b);
  }
  return vec4f(color, 1.0);
}

// The blur with the identity record: one tap, so only the (filtered) read remains.
fn blur_copy(c: vec4f) -> vec4f {
  return vec4f(c.rgb, 1.0);
}
