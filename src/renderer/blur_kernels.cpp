/*
 * Turns the two blur records into normalised per-tap weight tables on the CPU. Both kernels are
 * symmetric: tap 0 is the centre, and taps 1..r stand for both sides, so each of them counts twice
 * in the normalising sum. The Gaussian gives all three channels one weight, while the scatter
 * kernel mixes two scaled Gaussians per channel.
 */
#include "renderer/blur_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "effects/blur_cap.h"

namespace vesko {
namespace {

// The tap count ceil(x * 3) in f32, kept within the cap. The record makers already
// cap the sigmas, so the clamp only guards records made elsewhere.
int32_t tap_radius(float sigma_times_scale) {
  // For example, sigma 1.2 gives ceil(3.6) = 4, so the taps run 0..4. The !(r >= 0) test also
  // catches NaN, which fails every comparison.
  const float r = std::ceil(sigma_times_scale * 3.0f);
  if (!(r >= 0.0f)) return 0;
  return static_cast<int32_t>(std::min(r, static_cast<float>(kMaxBlurRadius)));
}

double gauss(double i, float s) {
  // Sigma floors at 0.001 so the divisor is never zero; very small sigmas put nearly all the
  // weight on tap 0.
  const double ss = std::max(s, 0.001f);
  return std::exp(-(i * i) / (2.0 * ss * ss));
}

}  // namespace

BlurWeights gaussian_weights(const bloom::BlurParams& record) {
  const float sigma = std::max(record.sigma, 0.001f);
  const int32_t r = tap_radius(sigma);
  std::vector<double> w(static_cast<size_t>(r) + 1);
  double sum = 0.0;
  for (int32_t i = 0; i <= r; ++i) {
    w[i] = gauss(i, sigma);
    // Sigma 1 gives r 3 and w = 1, 0.6065, 0.1353, 0.0111; the sum is 1 + 2 * 0.7530 = 2.5060, so
    // the centre tap gets about 0.399.
    sum += i == 0 ? w[i] : 2.0 * w[i];
  }
  BlurWeights out;
  for (int32_t i = 0; i <= r; ++i) {
    const float weight = static_cast<float>(w[i] / sum);
    out.taps.push_back({weight, weight, weight});
  }
  return out;
}

BlurWeights scatter_weights(const halation::ScatterBlurParams& record) {
  const float sigma[3] = {std::max(record.sigma[0], 0.001f), std::max(record.sigma[1], 0.001f),
                          std::max(record.sigma[2], 0.001f)};
  const float psf0_scale = record.psf0[0], psf0_weight = record.psf0[1];
  const float psf1_scale = record.psf1[0], psf1_weight = record.psf1[1];
  // All channels share one radius, taken from the widest sigma times the wider PSF scale, so the
  // narrower channels get near-zero outer taps.
  const float sigma_max = std::max(std::max(sigma[0], sigma[1]), sigma[2]);
  const float scale_max = std::max(psf0_scale, psf1_scale);
  const int32_t r = tap_radius(sigma_max * scale_max);

  BlurWeights out;
  out.taps.resize(static_cast<size_t>(r) + 1);
  out.per_channel = true;
  for (int c = 0; c < 3; ++c) {
    std::vector<double> w(static_cast<size_t>(r) + 1);
    double sum = 0.0;
    for (int32_t i = 0; i <= r; ++i) {
      // The two Gaussians are mixed by their PSF weights. Those weights need not sum to 1, because
      // each channel is normalised afterwards.
      w[i] = psf0_weight * gauss(i, sigma[c] * psf0_scale) + psf1_weight * gauss(i, sigma[c] * psf1_scale);
      sum += i == 0 ? w[i] : 2.0 * w[i];
    }
    for (int32_t i = 0; i <= r; ++i) out.taps[i][c] = static_cast<float>(w[i] / sum);
  }
  return out;
}

BlurWeights blur_weights(const EffectRecord& record) {
  if (const auto* gaussian = std::get_if<bloom::BlurParams>(&record.value))
    return gaussian_weights(*gaussian);
  if (const auto* scatter = std::get_if<halation::ScatterBlurParams>(&record.value)) {
    return scatter_weights(*scatter);
  }
  // Any other record is a caller error, so it throws instead of returning weights.
  throw std::logic_error("a blur step needs a blur's record");
}

}  // namespace vesko
