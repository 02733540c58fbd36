// The copy into a half-size image: the pass reads its source with a filtered sample at
// the pixel's uv, so the copy itself only makes the result opaque.
fn downsample(c: vec4f) -> vec4f {
  return vec4f(c.rgb, 1.0);
}
