// Halation: the bright parts of the image are kept (the threshold), scattered on the
// half-size images by the blur steps, and added back as a ring (the combine).

// Keeps only the bright parts of the image, faded in smoothly between low and high.
// The largest channel decides, so saturated colours pass although their luma is low.

struct ThresholdParams {
  low: f32,
  high: f32,
  _pad1: f32,
  _pad2: f32,
};

fn halation_threshold(c: vec4f, params: ThresholdParams) -> vec4f {
  let x = c.rgb;
  let m = max(max(x.r, x.g), x.b);
  let t = smoothstep(params.low, params.high, m);
  return vec4f(x * t, 1.0);
}

// Adds the halation back as a ring: the thresholded core is subtracted from its own
// scattered light, so only the edges of bright areas glow. The light is added, not
// screened, and not clamped: re-exposure adds energy.

struct CombineParams {
  amount: f32,
  ring: f32,
  _pad: vec2f,
};

fn halation_combine(c: vec4f, f: Frag, scatter_tex: texture_2d<f32>, core_tex: texture_2d<f32>,
                    samp: sampler, p: CombineParams) -> vec4f {
  return vec4f(c.rgb + halation_combine_added(f, scatter_tex, core_tex, samp, p).rgb, 1.0);
}

// What the combine adds, alone, for a pass that adds it onto the image it renders into
// (one-to-one blending, alpha kept): that pass never reads the full-size image.
fn halation_combine_added(f: Frag, scatter_tex: texture_2d<f32>, core_tex: texture_2d<f32>,
                          samp: sampler, p: CombineParams) -> vec4f {
  // The half-size images are sampled at the pixel's uv, which upsamples them bilinearly.
  let scatter = textureSampleLevel(scatter_tex, samp, f.uv, 0.0).rgb;
  let core = textureSampleLevel(core_tex, samp, f.uv, 0.0).rgb;
  let ring = max(scatter - p.ring * core, vec3f(0.0));
  return vec4f(p.amount * ring, 0.0);
}
