#include "effects/record_math.h"

#include <cmath>
#include <limits>

namespace vesko {

float finite(float v) {
  constexpr float kMax = std::numeric_limits<float>::max();
  if (std::isnan(v)) return 0.0f;
  return std::fmax(-kMax, std::fmin(v, kMax));
}

float limited(float v, Range limits) { return std::fmax(limits.low, std::fmin(finite(v), limits.high)); }

Rgb hue_to_rgb(float hue) {
  float h = std::fmod(hue, 360.0f);
  if (h < 0.0f) h = h + 360.0f;
  const float h6 = h / 60.0f;
  const float x = 1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f);
  // h6 lies in [0, 6] or is NaN (an infinite hue), so the truncation is defined.
  const int sector = std::isnan(h6) ? 0 : static_cast<int>(h6);
  switch (sector) {
    case 0: return {1.0f, x, 0.0f};
    case 1: return {x, 1.0f, 0.0f};
    case 2: return {0.0f, 1.0f, x};
    case 3: return {0.0f, x, 1.0f};
    case 4: return {x, 0.0f, 1.0f};
    default: return {1.0f, 0.0f, x};  // 5, or 6 when h rounds up to 360
  }
}

}  // namespace vesko
