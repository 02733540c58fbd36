// Animated film grain: three octaves of value noise on a pixel lattice, strongest in
// the shadows, overlay-blended around mid grey with a strength set by a virtual ISO.

struct GrainParams {
  size: f32,
  saturation: f32,
  time: f32,
  iso: f32,
};

// ISO that gives the full overlay; ISO 400 thus mixes one eighth of it.
const ISO_MAX: f32 = 3200.0;
// Grain amplitude at black and at white.
const SHADOW_GAIN: f32 = 1.0;
const HIGHLIGHT_GAIN: f32 = 0.35;

// A value in [0, 1) per lattice point.
fn grain_hash(p: vec2f) -> f32 {
  var q = fract(vec3f(p.x, p.y, p.x) * 0.1031);
  q = q + dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

fn grain_octave(coord: vec2f, saturation: f32) -> vec3f {
  let r = grain_hash(coord + vec2f(0.0, 0.0)) * 2.0 - 1.0;
  let g = grain_hash(coord + vec2f(1.7, 3.1)) * 2.0 - 1.0;
  let b = grain_hash(coord + vec2f(5.3, 2.9)) * 2.0 - 1.0;
  let mono = (r + g + b) / 3.0;
  return mix(vec3f(mono), vec3f(r, g, b), saturation);
}

// floor() makes every pixel of a cell share one value; each further octave halves the
// cell at half the amplitude, which clumps the grain. The time term reseeds the
// lattice instead of moving it, so the grain changes in place from frame to frame.
fn grain_noise(pos: vec2f, params: GrainParams) -> vec3f {
  let t = params.time;
  let scale = 1.0 / (1.0 + params.size);
  var sum = vec3f(0.0);
  var amp: f32 = 1.0;
  var freq: f32 = 1.0;
  var norm: f32 = 0.0;
  for (var i: i32 = 0; i < 3; i = i + 1) {
    let jitter = vec2f(t * 71.7, t * 47.3);
    let coord = floor(pos * scale * freq) + jitter + f32(i) * 19.0;
    sum = sum + grain_octave(coord, params.saturation) * amp;
    norm = norm + amp;
    amp = amp * 0.5;
    freq = freq * 2.0;
  }
  return sum / norm;
}

fn grain_luminance_weight(color: vec3f) -> f32 {
  let luma = clamp(dot(color, vec3f(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
  return mix(SHADOW_GAIN, HIGHLIGHT_GAIN, sqrt(luma));
}

fn grain(c: vec4f, f: Frag, params: GrainParams) -> vec4f {
  let color = c.rgb;
  let n = grain_noise(f.uv * f.size, params) * grain_luminance_weight(color);
  let strength = clamp(params.iso / ISO_MAX, 0.0, 1.0);
  // Overlay blend; exactly 0.5 takes the lower formula (the test is strict).
  let upper = 1.0 - 2.0 * (1.0 - color) * (0.5 - n * 0.5);
  let lower = 2.0 * color * (0.5 + n * 0.5);
  let o = select(lower, upper, color > vec3f(0.5));
  return vec4f(mix(color, o, strength), 1.0);
}
