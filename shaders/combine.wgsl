// Adds the halation back as a ring: the thresholded core is subtracted from its own
// scattered light, so only the edges of bright areas glow. The light is added, not
// screened, and not clamped: re-exposure adds energy.

struct CombineParams {
  amount: f32,
  ring: f32,
  _pad: vec2f,
};

fn combine(c: vec4f, f: Frag, scatter_tex: texture_2d<f32>, core_tex: texture_2d<f32>,
           samp: sampler, p: CombineParams) -> vec4f {
  return vec4f(c.rgb + combine_added(f, scatter_tex, core_tex, samp, p).rgb, 1.0);
}

// What the combine adds, alone, for a pass that adds it onto the image it renders into
// (one-to-one blending, alpha kept): that pass never reads the full-size image.
fn combine_added(f: Frag, scatter_tex: texture_2d<f32>, core_tex: texture_2d<f32>, samp: sampler,
                 p: CombineParams) -> vec4f {
  // The half-size images are sampled at the pixel's uv, which upsamples them bilinearly.
  let scatter = textureSampleLevel(scatter_tex, samp, f.uv, 0.0).rgb;
  let core = textureSampleLevel(core_tex, samp, f.uv, 0.0).rgb;
  let ring = max(scatter - p.ring * core, vec3f(0.0));
  return vec4f(p.amount * ring, 0.0);
}
