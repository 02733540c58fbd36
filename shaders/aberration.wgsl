// Lateral chromatic aberration: red and blue are scaled radially against green about
// the centre. Coordinates pushed past the border read the edge texels. It reads its
// source at three places, so it always starts a pass of its own.

struct AberrationParams {
  offset: f32,
  _pad1: f32,
  _pad2: f32,
  _pad3: f32,
};

fn aberration(src: texture_2d<f32>, samp: sampler, f: Frag, params: AberrationParams) -> vec4f {
  let d = f.uv - vec2f(0.5, 0.5);
  let uvR = vec2f(0.5, 0.5) + d * (1.0 + params.offset);
  let uvB = vec2f(0.5, 0.5) + d * (1.0 - params.offset);
  let r = textureSampleLevel(src, samp, uvR, 0.0).r;
  let g = source_texel(f.pixel).g;
  let b = textureSampleLevel(src, samp, uvB, 0.0).b;
  return vec4f(r, g, b, 1.0);
}
