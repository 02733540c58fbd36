// 3D colour lookup table: red along x, green along y, blue along z, read trilinearly.

fn lut(color: vec4f, lut_tex: texture_3d<f32>, samp: sampler) -> vec4f {
  let x = clamp(color.rgb, vec3f(0.0), vec3f(1.0));
  // The lattice's edge length is the texture's: any size from 2 to 64 points.
  let size = f32(textureDimensions(lut_tex).x);
  // Half-texel scale and offset: 0 and 1 land on the centres of the first and last
  // lattice texels, so every lattice point is hit exactly.
  let scale = (size - 1.0) / size;
  let offset = 1.0 / (2.0 * size);
  let coord = x * scale + offset;
  let mapped = textureSampleLevel(lut_tex, samp, coord, 0.0).rgb;
  return vec4f(mapped, color.a);
}
