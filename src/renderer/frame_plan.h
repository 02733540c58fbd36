#pragma once
// Which passes a frame runs, decided from the settings and the presence of a LUT
// alone, so every frame of a run takes the same chain. Kept apart from recording so
// the chain can be checked without a GPU.
#include <vector>

#include "params/params.h"

namespace vesko {

enum class Pass {
  Lut,
  Grade,
  ToLinear,
  HalationThreshold,  // or HalationCopy when "halation-highlights-only" is false
  HalationCopy,
  ScatterH,
  ScatterV,
  Combine,
  Aberration,
  BloomCopy,
  BloomBlurH,
  BloomBlurV,
  Blend,
  Grain,
  Vignette,
  ToSrgb,
  ColorWheels,
  SplitTone,
  Shake,
  Output,
};

std::vector<Pass> plan_frame(const Params& params, bool has_lut);

}  // namespace vesko
