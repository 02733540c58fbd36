#pragma once
// Source images shared by the shader tests and the table of model comparisons, every
// value half-rounded as an rgba16float upload stores it, and a 3D LUT lattice from a
// function.
#include <cstdint>
#include <vector>

#include "gpu/shader_compare.h"

namespace vesko::testing {

// Assorted colours in [0, 1], with alphas other than 1: 4 x 3.
Image in_range_probe();
// The same with values below 0 and above 1 in some texels: 4 x 3.
Image wide_probe();

// Smoothly varying colours that differ per channel; alpha from 0.1 at the top to 0.9
// at the bottom.
Image gradient(uint32_t w, uint32_t h);
// The same colours with one alpha throughout.
Image gradient(uint32_t w, uint32_t h, float alpha);

// Every value of [0, 1] across the image in row order, a different mix per channel,
// alpha 1.
Image ramp(uint32_t w, uint32_t h);

// The image with every alpha 1.
Image opaque(const Image& src);

// A 33^3 lattice whose entry (i, j, k) is f(i / 32, j / 32, k / 32).
template <typename F>
std::vector<model::Rgb> lattice_of(F f) {
  std::vector<model::Rgb> lattice;
  for (int k = 0; k < 33; ++k)
    for (int j = 0; j < 33; ++j)
      for (int i = 0; i < 33; ++i) lattice.push_back(f(float(i) / 32.0f, float(j) / 32.0f, float(k) / 32.0f));
  return lattice;
}

}  // namespace vesko::testing
