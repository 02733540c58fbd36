// Colour grade: gamma, contrast, exposure, lifted blacks, saturation, white balance,
// green tint and bleach bypass. With the neutral record it only clamps to [0, 1],
// which is what the 8-bit output pass relies on.

struct ColorParams {
  contrast: f32,
  brightness: f32,
  saturation: f32,
  gamma: f32,
  whiteBalance: f32,
  tint: f32,
  bleachBypass: f32,
  _pad: f32,
  liftR: f32,
  liftG: f32,
  liftB: f32,
  _pad2: f32,
};

fn grade_luma(c: vec3f) -> f32 {
  return dot(c, vec3f(0.2126, 0.7152, 0.0722));
}

fn grade_ln(x: f32) -> f32 {
  return log2(x) / log2(2.718281828);
}

// Black-body colour fit in units of 100 K, normalised to the D65 white.
fn grade_white_balance(color: vec3f, kelvin: f32) -> vec3f {
  if (abs(kelvin - 6500.0) < 1.0) {
    return color;
  }
  let t = kelvin / 100.0;
  var r: f32;
  var g: f32;
  var b: f32;
  if (t <= 66.0) {
    r = 1.0;
    g = clamp(0.39008 * grade_ln(t) - 0.63184, 0.0, 1.0);
  } else {
    r = clamp(1.292936 * pow(t - 60.0, -0.1332047592), 0.0, 1.0);
    g = clamp(1.129891 * pow(t - 60.0, -0.0755148492), 0.0, 1.0);
  }
  if (t >= 66.0) {
    b = 1.0;
  } else if (t <= 19.0) {
    b = 0.0;
  } else {
    b = clamp(0.54320 * grade_ln(t - 10.0) - 1.19625, 0.0, 1.0);
  }
  let d65 = vec3f(1.0, 0.9468, 0.9228);
  return color * (vec3f(r, g, b) / d65);
}

// The grade with its steps each left out when its flag is false: the gamma, the tone
// (contrast, brightness, lift, saturation and green tint), the white balance and the
// bleach bypass. The renderer passes constant flags, clearing one only when the record
// makes that step an identity (gamma 1; contrast and saturation 1 with no offsets;
// 6500 K; no bleach), so the compiled shader has no code for it.
fn grade(c: vec4f, params: ColorParams, gamma: bool, tone: bool, white_balance: bool,
         bleach: bool) -> vec4f {
  let color = c.rgb;
  var x = color;
  if (gamma) {
    // The exponent is applied as given, not as its reciprocal.
    x = pow(color, vec3f(params.gamma));
  }
  if (tone) {
    x = (x - 0.5) * params.contrast + 0.5 + params.brightness;
    x = x + vec3f(params.liftR, params.liftG, params.liftB);
  }
  x = clamp(x, vec3f(0.0), vec3f(1.0));
  if (tone) {
    let luma = grade_luma(x);
    x = mix(vec3f(luma), x, params.saturation);
  }
  if (white_balance) {
    x = grade_white_balance(x, params.whiteBalance);
  }
  if (tone) {
    x.g = x.g + params.tint * 0.1;
  }
  x = clamp(x, vec3f(0.0), vec3f(1.0));
  if (bleach && params.bleachBypass > 0.0) {
    let d = grade_luma(x);
    let h = (d - 0.5) * 1.3 + 0.5;
    // The mix factor is deliberately not clamped.
    x = mix(x, vec3f(clamp(h, 0.0, 1.0)), params.bleachBypass);
  }
  return vec4f(x, 1.0);
}
