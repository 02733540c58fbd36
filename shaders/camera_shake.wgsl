// Moves the whole picture by one smoothly varying offset per frame; the edge texels
// fill the gap at the border it moves away from. Alpha is the sampled one. It reads
// its source away from the pixel, so it always starts a pass of its own.

struct ShakeParams {
  amplitude: f32,
  period1: f32,
  period2: f32,
  frame: f32,
};

// The offset of the frame, the same for every pixel: the renderer works it out once per
// frame (FrameValue) and calls camera_shake_at.
struct ShakeOffset {
  offset: vec2f,
  _pad: vec2f,
};

fn shake_offset(params: ShakeParams) -> ShakeOffset {
  // The writer keeps both periods at 1 or more, so neither division is by zero.
  let dx = params.amplitude * sin(params.frame / params.period1);
  let dy = params.amplitude * sin(params.frame / params.period2 + 1.3);
  return ShakeOffset(vec2f(dx, dy), vec2f(0.0));
}

fn camera_shake_at(src: texture_2d<f32>, samp: sampler, f: Frag, offset: vec2f) -> vec4f {
  let q = clamp(f.uv + offset, vec2f(0.0), vec2f(1.0));
  return textureSampleLevel(src, samp, q, 0.0);
}

fn camera_shake(src: texture_2d<f32>, samp: sampler, f: Frag, params: ShakeParams) -> vec4f {
  return camera_shake_at(src, samp, f, shake_offset(params).offset);
}
