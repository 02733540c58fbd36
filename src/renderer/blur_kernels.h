#pragma once
// Per-tap weights of the two blurs, computed once on the CPU from their records. A
// blur's weights depend only on the tap and the record, never on the pixel, so the blur
// steps only sum.
#include "effects/records.h"
#include "passes/blur_step.h"

namespace vesko {

// The taps reach ceil(3 * sigma) each side (for the scatter, of its widest Gaussian),
// at most kMaxBlurRadius; zero and negative sigmas act as 0.001.
// Normalised: the taps sum to 1.
BlurWeights gaussian_weights(const bloom::BlurParams& record);
// Each channel normalised on its own.
BlurWeights scatter_weights(const halation::ScatterBlurParams& record);
// The weights of a blur's record: one of the two above.
BlurWeights blur_weights(const EffectRecord& record);

}  // namespace vesko
