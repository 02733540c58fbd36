// Screen blend of a (tinted) overlay over the base, mixed by opacity.

struct BlendParams {
  opacity: f32,
  hue: f32,
  tint: f32,
  _pad: f32,
};

fn blend_hsv2rgb(c: vec3f) -> vec3f {
  let h = c.x * 6.0;
  let s = c.y;
  let v = c.z;
  let i = floor(h);
  let f = h - i;
  let p = v * (1.0 - s);
  let q = v * (1.0 - s * f);
  let t = v * (1.0 - s * (1.0 - f));
  let idx = i32(i) % 6;
  var rgb = vec3f(v, p, q);
  switch idx {
    case 0: { rgb = vec3f(v, t, p); }
    case 1: { rgb = vec3f(q, v, p); }
    case 2: { rgb = vec3f(p, v, t); }
    case 3: { rgb = vec3f(p, q, v); }
    case 4: { rgb = vec3f(t, p, v); }
    default: { rgb = vec3f(v, p, q); }
  }
  return rgb;
}

// The colour the overlay is tinted towards: the record's hue at full saturation.
fn blend_tint_hue(params: BlendParams) -> vec3f {
  // fract wraps negative hues and hues of a turn or more into one turn.
  return blend_hsv2rgb(vec3f(fract(params.hue / 360.0), 1.0, 1.0));
}

fn screen_blend(c: vec4f, f: Frag, overlay_tex: texture_2d<f32>, samp: sampler,
                params: BlendParams) -> vec4f {
  return screen_blend_tinted(c, f, overlay_tex, samp, params, blend_tint_hue(params));
}

// The blend with its tint colour given: the renderer works it out once for a record
// that never changes, instead of every pixel working it out again.
fn screen_blend_tinted(c: vec4f, f: Frag, overlay_tex: texture_2d<f32>, samp: sampler,
                       params: BlendParams, tintHue: vec3f) -> vec4f {
  // The overlay may be smaller than the target; sampling at the pixel's uv upsamples it.
  let base = c.rgb;
  var overlay = textureSampleLevel(overlay_tex, samp, f.uv, 0.0).rgb;
  if (params.tint > 0.0) {
    overlay = overlay * mix(vec3f(1.0), tintHue, clamp(params.tint, 0.0, 1.0));
  }
  let blended = 1.0 - (1.0 - base) * (1.0 - overlay);
  let result = mix(base, blended, params.opacity);
  return vec4f(result, 1.0);
}
