// Moves the whole picture by one smoothly varying offset per frame; the edge texels
// fill the gap at the border it moves away from. Alpha is the sampled one. It reads
// its source away from the pixel, so it always starts a pass of its own.

struct ShakeParams {
  amplitude: f32,
  period1: f32,
  period2: f32,
  frame: f32,
};

fn camera_shake(src: texture_2d<f32>, samp: sampler, f: Frag, params: ShakeParams) -> vec4f {
  // The writer keeps both periods at 1 or more, so neither division is by zero.
  let dx = params.amplitude * sin(params.frame / params.period1);
  let dy = params.amplitude * sin(params.frame / params.period2 + 1.3);
  let q = clamp(f.uv + vec2f(dx, dy), vec2f(0.0), vec2f(1.0));
  return textureSampleLevel(src, samp, q, 0.0);
}
