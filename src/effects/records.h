#pragma once
// The record of a pass, as the record type of its effect function: every record an
// effect function takes, as one variant, so that records stay typed from the maker to
// the uniform buffer and the calls compiled for them.
#include <cstddef>
#include <string>
#include <variant>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/camera_shake.h"
#include "effects/color_wheels.h"
#include "effects/colorspace.h"
#include "effects/grade.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/split_tone.h"
#include "effects/vignette.h"

namespace vesko {

struct EffectRecord {
  std::variant<std::monostate, grade::ColorParams, colorspace::ColorspaceParams, halation::ThresholdParams,
               halation::ScatterBlurParams, halation::CombineParams, aberration::AberrationParams,
               bloom::BlurParams, bloom::BlendParams, grain::GrainParams, vignette::VignetteParams,
               color_wheels::ColorWheelsParams, split_tone::SplitToneParams, camera_shake::ShakeParams>
      value;
};

// The record as its uniform buffer holds it; size 0 for none.
struct RecordBytes {
  const void* data = nullptr;
  size_t size = 0;
};
RecordBytes bytes_of(const EffectRecord& record);
RecordBytes bytes_of(const EffectRecord&& record) = delete;  // the bytes would outlive it

// An EffectFunction::fixed_call from a function of the record's own type.
template <typename Record, std::string (*Call)(const Record&)>
std::string fixed_call(const EffectRecord& record) {
  return Call(std::get<Record>(record.value));
}

}  // namespace vesko
