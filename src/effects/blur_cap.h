#pragma once
// The blurs' sigmas as the record makers scale and cap them: within the cap the kernels
// hold (kMaxBlurRadius taps each side). Sigmas under the cap pass untouched.
#include "effects/blur_kernels.h"
#include "effects/effect.h"

namespace vesko {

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
