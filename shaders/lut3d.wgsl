// 3D colour lookup table: red along x, green along y, blue along z, read trilinearly.

// Edge length of the lattice; must match the LUT texture.
const LUT_SIZE: f32 = 33.0;

fn lut3d(color: vec4f, lut_tex: texture_3d<f32>, samp: sampler) -> vec4f {
  let x = clamp(color.rgb, vec3f(0.0), vec3f(1.0));
  // Half-texel scale and offset: 0 and 1 land on the centres of the first and last
  // lattice texels, so every lattice point is hit exactly.
  let scale = (LUT_SIZE - 1.0) / LUT_SIZE;
  let offset = 1.0 / (2.0 * LUT_SIZE);
  let coord = x * scale + offset;
  let mapped = textureSampleLevel(lut_tex, samp, coord, 0.0).rgb;
  return vec4f(mapped, color.a);
}
