#include "effects/blur_cap.h"

#include <cmath>
#include <limits>

#include "effects/record_math.h"
#include "render_constants/render_constants.h"

namespace vesko {
namespace {

// The largest f32 sigma whose radius ceil(sigma * 3) is still kMaxBlurRadius.
constexpr float kMaxBlurSigma = static_cast<float>(kMaxBlurRadius) / 3.0f;
static_assert(kMaxBlurSigma * 3.0f <= static_cast<float>(kMaxBlurRadius),
              "the capped sigma must not round up past the tap cap");

// The scatter kernel's radius is ceil((max sigma * max psf scale) * 3), evaluated in
// f32 exactly like this.
bool scatter_within_cap(const float (&sigma)[3], float scale_max) {
  float smax = sigma[0];
  if (sigma[1] > smax) smax = sigma[1];
  if (sigma[2] > smax) smax = sigma[2];
  return (smax * scale_max) * 3.0f <= static_cast<float>(kMaxBlurRadius);
}

}  // namespace

float reference_scale(const FrameInfo& f) {
  return f.height == 0 ? 1.0f : static_cast<float>(f.height) / render_constants().referenceHeight;
}

float cap_blur_sigma(float sigma) {
  // The comparison is false for NaN, which has no defined radius.
  return sigma <= kMaxBlurSigma ? sigma : kMaxBlurSigma;
}

void cap_scatter_sigmas(float (&sigma)[3], float scale_max) {
  // Only a positive finite scale can be capped through the sigmas; the built-in
  // constants always give one.
  if (!(scale_max > 0.0f) || std::isinf(scale_max)) return;
  // A NaN sigma has no defined radius: treat it as unbounded so it lands on the cap.
  for (float& s : sigma) {
    if (std::isnan(s)) s = std::numeric_limits<float>::infinity();
  }
  if (scatter_within_cap(sigma, scale_max)) return;

  // Largest sigma that keeps the radius at the cap once multiplied by scale_max.
  float allowed = kMaxBlurSigma / scale_max;
  while ((allowed * scale_max) * 3.0f > static_cast<float>(kMaxBlurRadius)) {
    allowed = std::nextafter(allowed, 0.0f);
  }
  float smax = sigma[0];
  if (sigma[1] > smax) smax = sigma[1];
  if (sigma[2] > smax) smax = sigma[2];
  float factor = std::isinf(smax) ? 0.0f : allowed / smax;

  const float original[3] = {sigma[0], sigma[1], sigma[2]};
  for (int tries = 0; tries < 64; ++tries) {
    for (int i = 0; i < 3; ++i) {
      const float s = original[i];
      // Zero and negative sigmas act as 0.001 in the kernel; they stay as they are.
      if (!(s > 0.0f)) {
        sigma[i] = s;
      } else if (std::isinf(s)) {
        sigma[i] = allowed;
      } else {
        sigma[i] = s * factor;
      }
    }
    if (scatter_within_cap(sigma, scale_max)) return;
    factor = std::nextafter(factor, 0.0f);
  }
}

}  // namespace vesko
