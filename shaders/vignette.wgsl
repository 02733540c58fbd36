// cos^2 falloff towards the borders; black beyond a quarter turn.

struct VignetteParams {
  angle: f32,
  aspect: f32,
  _pad1: f32,
  _pad2: f32,
};

fn vignette(c: vec4f, f: Frag, params: VignetteParams) -> vec4f {
  let color = c.rgb;
  var d = f.uv - vec2f(0.5, 0.5);
  d.y = d.y * params.aspect;
  // 1.0 at the middle of the left and right borders.
  let dist = length(d) * 2.0;
  let v = cos(min(dist * params.angle, 3.14159265 * 0.5));
  return vec4f(color * v * v, 1.0);
}
