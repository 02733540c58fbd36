// Shared vertex stage: one triangle that covers the whole target, generated from the
// vertex index alone, so no vertex or index buffer is needed and there is no seam.

struct VertexOutput {
  @builtin(position) position: vec4f,
  @location(0) uv: vec2f,
};

@vertex
fn vs(@builtin(vertex_index) i: u32) -> VertexOutput {
  // i = 0, 1, 2 gives a = (0, 0), (2, 0), (0, 2).
  let a = vec2f(f32((i << 1u) & 2u), f32(i & 2u));
  var result: VertexOutput;
  result.position = vec4f(a.x * 2.0 - 1.0, a.y * 2.0 - 1.0, 0.0, 1.0);
  // v is flipped so that it grows downwards like texture rows.
  result.uv = vec2f(a.x, 1.0 - a.y);
  return result;
}
