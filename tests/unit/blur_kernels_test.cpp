// Per-tap blur weights: normalised, of the blur's radius, per channel for the scatter.
#include "effects/blur_kernels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/halation.h"

namespace vesko {
namespace {

// Sums one channel as a symmetric kernel: tap 0 is the centre and counts once, each later tap
// stands for the offsets +i and -i and counts twice, so a normalised kernel totals 1.
double total(const BlurWeights& w, int channel) {
  double sum = w.taps[0][channel];
  for (size_t i = 1; i < w.taps.size(); ++i) sum += 2.0 * w.taps[i][channel];
  return sum;
}

TEST(BlurKernels, GaussianIsNormalisedOverItsRadius) {
  const BlurWeights w = gaussian_weights(1.0f);
  EXPECT_EQ(w.taps.size(), 4u);  // radius ceil(1 * 3)
  EXPECT_FALSE(w.per_channel);
  EXPECT_NEAR(total(w, 0), 1.0, 1e-6);
  // For sigma 1, neighbouring Gaussian weights differ by exp(-1² / (2 · 1²)) = exp(-0.5).
  EXPECT_NEAR(w.taps[1][0] / w.taps[0][0], std::exp(-0.5), 1e-6);
}

// Zero and negative sigmas give the same two taps as 0.001: all weight in the centre and the
// second tap 0.
TEST(BlurKernels, TinyAndNegativeSigmasKeepOneTap) {
  for (float sigma : {0.001f, 0.0f, -1.0f}) {
    SCOPED_TRACE(sigma);
    const BlurWeights w = gaussian_weights(sigma);
    ASSERT_EQ(w.taps.size(), 2u);  // radius ceil(0.001 * 3)
    EXPECT_EQ(w.taps[0][0], 1.0f);
    EXPECT_EQ(w.taps[1][0], 0.0f);
  }
}

TEST(BlurKernels, HalationChannelsAreNormalisedApartAndRedIsWidest) {
  const halation::ScatterBlurParams record{{1.0f, 0.62f, 0.38f}, {1.0f, 0.7f}, {2.6f, 0.3f}};
  const BlurWeights w = halation::kEffect.blur_weights(record);
  EXPECT_EQ(w.taps.size(), 9u);  // radius ceil(1 * 2.6 * 3)
  EXPECT_TRUE(w.per_channel);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(total(w, c), 1.0, 1e-6) << c;
  // Red's sigma 1.0 is the largest, then green's 0.62, then blue's 0.38, so six taps out red keeps
  // the most weight.
  EXPECT_GT(w.taps[6][0], w.taps[6][1]);
  EXPECT_GT(w.taps[6][1], w.taps[6][2]);
}

TEST(BlurKernels, RadiusStopsAtTheCap) {
  EXPECT_EQ(gaussian_weights(1e6f).taps.size(), size_t{kMaxBlurRadius} + 1);
  // A NaN sigma gives a single centre tap, not the two that the tiny sigmas get.
  EXPECT_EQ(gaussian_weights(std::nanf("")).taps.size(), 1u);
}

}  // namespace
}  // namespace vesko
