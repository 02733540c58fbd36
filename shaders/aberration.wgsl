// Lateral chromatic aberration: red and blue are scaled radially against green about
// the centre. Coordinates pushed past the border read the edge texels.

struct AberrationParams {
  offset: f32,
  _pad1: f32,
  _pad2: f32,
  _pad3: f32,
};

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@group(0) @binding(2) var<uniform> params: AberrationParams;

@fragment
fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {
  let d = uv - vec2f(0.5, 0.5);
  let uvR = vec2f(0.5, 0.5) + d * (1.0 + params.offset);
  let uvB = vec2f(0.5, 0.5) + d * (1.0 - params.offset);
  let r = textureSample(src, samp, uvR).r;
  let g = textureSample(src, samp, uv).g;
  let b = textureSample(src, samp, uvB).b;
  return vec4f(r, g, b, 1.0);
}
