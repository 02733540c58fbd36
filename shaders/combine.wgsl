// Adds the halation back as a ring: the thresholded core is subtracted from its own
// scattered light, so only the edges of bright areas glow. The light is added, not
// screened, and not clamped: re-exposure adds energy.

struct CombineParams {
  amount: f32,
  ring: f32,
  _pad: vec2f,
};

@group(0) @binding(0) var base_tex: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@group(0) @binding(2) var scatter_tex: texture_2d<f32>;
@group(0) @binding(3) var core_tex: texture_2d<f32>;
@group(0) @binding(4) var<uniform> p: CombineParams;

@fragment
fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {
  // The three textures may differ in size; each is sampled at the same uv.
  let base = textureSample(base_tex, samp, uv).rgb;
  let scatter = textureSample(scatter_tex, samp, uv).rgb;
  let core = textureSample(core_tex, samp, uv).rgb;
  let ring = max(scatter - p.ring * core, vec3f(0.0));
  return vec4f(base + p.amount * ring, 1.0);
}
