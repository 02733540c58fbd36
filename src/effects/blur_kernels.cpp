/*
 * Builds normalised blur kernels on the CPU: one Gaussian shared by all channels, or a per-channel
 * sum of two Gaussians. Both sample the curve at taps 0 to r, with r from tap_radius, and divide
 * by a sum that counts each nonzero tap twice, since it stands for +i and -i.
 */
#include "effects/blur_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vesko {
namespace {

// The tap count ceil(x * 3) in f32, kept within the cap. The record makers already
// cap the sigmas, so the clamp only guards records made elsewhere.
int32_t tap_radius(float sigma_times_scale) {
  const float r = std::ceil(sigma_times_scale * 3.0f);
  // A NaN or negative product gives radius 0, a single tap.
  if (!(r >= 0.0f)) return 0;
  return static_cast<int32_t>(std::min(r, static_cast<float>(kMaxBlurRadius)));
}

double gauss(double i, float s) {
  const double ss = std::max(s, 0.001f);
  return std::exp(-(i * i) / (2.0 * ss * ss));
}

}  // namespace

BlurWeights gaussian_weights(float sigma_wanted) {
  const float sigma = std::max(sigma_wanted, 0.001f);
  const int32_t r = tap_radius(sigma);
  std::vector<double> w(static_cast<size_t>(r) + 1);
  double sum = 0.0;
  for (int32_t i = 0; i <= r; ++i) {
    w[i] = gauss(i, sigma);
    // Example: sigma 1 gives r 3 and raw weights 1, 0.607, 0.135, 0.011; the sum 1 + 2 × 0.753 ≈
    // 2.51 makes the centre tap about 0.40.
    sum += i == 0 ? w[i] : 2.0 * w[i];
  }
  BlurWeights out;
  for (int32_t i = 0; i <= r; ++i) {
    const float weight = static_cast<float>(w[i] / sum);
    out.taps.push_back({weight, weight, weight});
  }
  return out;
}

BlurWeights two_gaussian_weights(const std::array<float, 3>& sigma_wanted, const std::array<float, 2>& first,
                                 const std::array<float, 2>& second) {
  const float sigma[3] = {std::max(sigma_wanted[0], 0.001f), std::max(sigma_wanted[1], 0.001f),
                          std::max(sigma_wanted[2], 0.001f)};
  const float first_scale = first[0], first_weight = first[1];
  const float second_scale = second[0], second_weight = second[1];
  const float sigma_max = std::max(std::max(sigma[0], sigma[1]), sigma[2]);
  const float scale_max = std::max(first_scale, second_scale);
  // One radius serves all three channels, taken from the widest sigma times the larger scale.
  const int32_t r = tap_radius(sigma_max * scale_max);

  BlurWeights out;
  out.taps.resize(static_cast<size_t>(r) + 1);
  out.per_channel = true;
  for (int c = 0; c < 3; ++c) {
    std::vector<double> w(static_cast<size_t>(r) + 1);
    double sum = 0.0;
    for (int32_t i = 0; i <= r; ++i) {
      w[i] =
          first_weight * gauss(i, sigma[c] * first_scale) + second_weight * gauss(i, sigma[c] * second_scale);
      sum += i == 0 ? w[i] : 2.0 * w[i];
    }
    for (int32_t i = 0; i <= r; ++i) out.taps[i][c] = static_cast<float>(w[i] / sum);
  }
  return out;
}

}  // namespace vesko
