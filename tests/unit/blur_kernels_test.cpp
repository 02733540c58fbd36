// Per-tap blur weights: normalised, of the shader's radius, and read unfiltered (and
// so as a compute step) exactly when the taps land on texel centres along one axis.
#include "renderer/blur_kernels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "passes/blur_step.h"

namespace vesko {
namespace {

double total(const BlurKernel& k) {
  double sum = k.weights[0];
  for (int i = 1; i <= k.header.radius; ++i) sum += 2.0 * k.weights[i];
  return sum;
}

TEST(BlurKernels, GaussianIsNormalisedOverTheShadersRadius) {
  const BlurKernel k = gaussian_kernel({1.0f / 9.0f, 0.0f, 1.0f, 0.0f}, {9, 3}, {9, 3});
  EXPECT_EQ(k.header.radius, 3);  // ceil(1 * 3)
  EXPECT_NEAR(total(k), 1.0, 1e-6);
  EXPECT_NEAR(k.weights[1] / k.weights[0], std::exp(-0.5), 1e-6);
  EXPECT_EQ(k.weights[4], 0.0f);
}

TEST(BlurKernels, ScatterChannelsAreNormalisedApartAndRedIsWidest) {
  const halation::ScatterBlurParams record{1.0f / 21.0f, 0, 0,    0,    1.0f, 0.62f,
                                           0.38f,        0, 1.0f, 0.7f, 2.6f, 0.3f};
  const ScatterKernel k = scatter_kernel(record, {21, 3}, {21, 3});
  EXPECT_EQ(k.header.radius, 8);  // ceil(1 * 2.6 * 3)
  for (int c = 0; c < 3; ++c) {
    double sum = k.weights[0][c];
    for (int i = 1; i <= 8; ++i) sum += 2.0 * k.weights[i][c];
    EXPECT_NEAR(sum, 1.0, 1e-6) << c;
  }
  EXPECT_GT(k.weights[6][0], k.weights[6][1]);
  EXPECT_GT(k.weights[6][1], k.weights[6][2]);
}

TEST(BlurKernels, UnfilteredReadsOnlyWhenTapsHitTexelCentresAlongOneAxis) {
  const struct {
    const char* name;
    bloom::BlurParams record;
    Extent source, target;
    bool compute;
  } cases[] = {
      {"horizontal unit step", {1.0f / 960.0f, 0, 5.0f, 0}, {960, 540}, {960, 540}, true},
      {"vertical unit step", {0, 1.0f / 540.0f, 5.0f, 0}, {960, 540}, {960, 540}, true},
      {"one texel wide", {1.0f, 0, 5.0f, 0}, {1, 1}, {1, 1}, true},
      {"half-texel step", {0.5f / 9.0f, 0, 2.0f, 0}, {9, 7}, {9, 7}, false},
      {"diagonal", {1.0f / 9.0f, 1.0f / 7.0f, 0.7f, 0}, {9, 7}, {9, 7}, false},
      {"into another size", {1.0f / 8.0f, 0, 1.0f, 0}, {8, 6}, {4, 3}, false},
      {"no direction", {0, 0, 0.001f, 0}, {5, 4}, {5, 4}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runs_as_compute_blur(gaussian_kernel(c.record, c.source, c.target).header), c.compute);
  }
}

}  // namespace
}  // namespace vesko
