// Split toning: separate colour offsets for shadows, midtones (red only) and highlights,
// weighted by lightness = max + min of the channels (0 to 2).

// The triples are stored red, blue, green; the writer fills them in that order.
struct SplitToneParams {
  shadowR: f32,
  shadowB: f32,
  shadowG: f32,
  _pad0: f32,
  highlightR: f32,
  highlightB: f32,
  highlightG: f32,
  _pad1: f32,
  midR: f32,
  amount: f32,
  protectNeutrals: f32,
  _pad2: f32,
};

fn colorbalance_component(v: f32, lightness: f32, shadows: f32, midtones: f32,
                          highlights: f32) -> f32 {
  let a: f32 = 4.0;
  let b: f32 = 0.333;
  let scale: f32 = 0.7;
  let shadow_weight = clamp((b - lightness) * a + 0.5, 0.0, 1.0) * scale;
  let mid_weight_low = clamp((lightness - b) * a + 0.5, 0.0, 1.0);
  let mid_weight_high = clamp((1.0 - lightness - b) * a + 0.5, 0.0, 1.0);
  let highlight_weight = clamp((lightness + b - 1.0) * a + 0.5, 0.0, 1.0) * scale;
  return clamp(v + shadows * shadow_weight + midtones * mid_weight_low * mid_weight_high * scale
                   + highlights * highlight_weight,
               0.0, 1.0);
}

fn split_tone(c: vec4f, params: SplitToneParams) -> vec4f {
  let color = c.rgb;
  let lightness = max(max(color.r, color.g), color.b) + min(min(color.r, color.g), color.b);
  var toned = vec3f(
      colorbalance_component(color.r, lightness, params.shadowR, params.midR, params.highlightR),
      colorbalance_component(color.g, lightness, params.shadowG, 0.0, params.highlightG),
      colorbalance_component(color.b, lightness, params.shadowB, 0.0, params.highlightB));
  if (params.protectNeutrals > 0.5) {
    toned = mix(color, toned, params.amount);
  }
  return vec4f(toned, 1.0);
}
