#pragma once
// The cap on the blurs' tap radius. A blur sums 2 * ceil(3 * sigma) + 1 taps, and the
// sigmas follow user settings without an upper limit: a huge radius would stall the
// GPU for seconds per frame (or lose the device), so the record makers cap the sigmas
// and the kernels hold at most this many taps each side. Sigmas under the cap pass
// untouched.
#include "effects/effect.h"

namespace vesko {

inline constexpr int kMaxBlurRadius = 256;

// The blurs' radii are meant for frames of the reference height: the factor that
// scales them to this frame.
float reference_scale(const FrameInfo& f);

// A Gaussian sigma capped so that its radius, ceil(sigma * 3), stays within the cap.
float cap_blur_sigma(float sigma);

// The three sigmas of a scatter kernel scaled down by one factor, so the channel ratios
// (red widest, blue narrowest) survive and the widest kernel, times `scale_max`,
// reaches exactly the cap.
void cap_scatter_sigmas(float (&sigma)[3], float scale_max);

}  // namespace vesko
