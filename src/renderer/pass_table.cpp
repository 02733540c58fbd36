#include "renderer/pass_table.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/camera_shake.h"
#include "effects/color_wheels.h"
#include "effects/colorspace.h"
#include "effects/downsample.h"
#include "effects/grade.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/lut.h"
#include "effects/split_tone.h"
#include "effects/vignette.h"

namespace vesko {
namespace {

// A pass's record maker from an effect's maker, whose return type is the record's type.
template <auto Make>
constexpr RecordMaker record() {
  using Record = decltype(Make(std::declval<const Params&>(), std::declval<const FrameInfo&>()));
  return {[](const Params& p, const FrameInfo& f) { return EffectRecord{Make(p, f)}; },
          static_cast<uint32_t>(sizeof(Record))};
}
// The downsampling copies need no record, and neither does the LUT.
constexpr RecordMaker kNoRecord{};

// The blur records of each axis.
halation::ScatterBlurParams scatter_h(const Params& p, const FrameInfo& f) {
  return halation::scatter_params(p, f, true);
}
halation::ScatterBlurParams scatter_v(const Params& p, const FrameInfo& f) {
  return halation::scatter_params(p, f, false);
}
bloom::BlurParams bloom_h(const Params& p, const FrameInfo& f) { return bloom::blur_params(p, f, true); }
bloom::BlurParams bloom_v(const Params& p, const FrameInfo& f) { return bloom::blur_params(p, f, false); }

}  // namespace

const std::vector<PassInfo>& pass_table() {
  using I = Image;
  constexpr std::array<Image, 2> kNoInputs{I::None, I::None};
  static const std::vector<PassInfo> kPasses = {
      {"lut", nullptr, &lut::kFunction, I::Current, I::Next, {I::Lut, I::None}, kNoRecord, false},
      {"grade", nullptr, &grade::kFunction, I::Current, I::Next, kNoInputs, record<grade::color_params>(),
       false},
      {"to-linear", colorspace::needed, &colorspace::kFunction, I::Current, I::Next, kNoInputs,
       record<colorspace::to_linear_params>(), false},
      {"halation-threshold", halation::scatters_highlights, &halation::kThreshold, I::Current, I::HalfC,
       kNoInputs, record<halation::threshold_params>(), false},
      {"halation-copy", halation::scatters_whole_image, &downsample::kFunction, I::Current, I::HalfC,
       kNoInputs, kNoRecord, false},
      {"scatter-h", halation::enabled, &halation::kScatterBlur, I::HalfC, I::HalfB, kNoInputs,
       record<scatter_h>(), false},
      {"scatter-v", halation::enabled, &halation::kScatterBlur, I::HalfB, I::HalfA, kNoInputs,
       record<scatter_v>(), false},
      {"combine",
       halation::enabled,
       &halation::kCombine,
       I::Current,
       I::Next,
       {I::HalfA, I::HalfC},
       record<halation::combine_params>(),
       false},
      {"aberration", aberration::enabled, &aberration::kFunction, I::Current, I::Next, kNoInputs,
       record<aberration::aberration_params>(), false},
      {"bloom-copy", bloom::enabled, &downsample::kFunction, I::Current, I::HalfA, kNoInputs, kNoRecord,
       false},
      {"bloom-blur-h", bloom::enabled, &bloom::kGaussianBlur, I::HalfA, I::HalfB, kNoInputs,
       record<bloom_h>(), false},
      {"bloom-blur-v", bloom::enabled, &bloom::kGaussianBlur, I::HalfB, I::HalfA, kNoInputs,
       record<bloom_v>(), false},
      {"blend",
       bloom::enabled,
       &bloom::kBlend,
       I::Current,
       I::Next,
       {I::HalfA, I::None},
       record<bloom::blend_params>(),
       false},
      {"grain", grain::enabled, &grain::kFunction, I::Current, I::Next, kNoInputs,
       record<grain::grain_params>(), true},
      {"vignette", vignette::enabled, &vignette::kFunction, I::Current, I::Next, kNoInputs,
       record<vignette::vignette_params>(), false},
      {"to-srgb", colorspace::needed, &colorspace::kFunction, I::Current, I::Next, kNoInputs,
       record<colorspace::to_srgb_params>(), false},
      {"color-wheels", color_wheels::enabled, &color_wheels::kFunction, I::Current, I::Next, kNoInputs,
       record<color_wheels::color_wheels_params>(), false},
      {"split-tone", split_tone::enabled, &split_tone::kFunction, I::Current, I::Next, kNoInputs,
       record<split_tone::split_tone_params>(), false},
      {"shake", camera_shake::enabled, &camera_shake::kFunction, I::Current, I::Next, kNoInputs,
       record<camera_shake::shake_params>(), true},
      {"output", nullptr, &grade::kFunction, I::Current, I::Output, kNoInputs,
       record<grade::neutral_color_params>(), false},
  };
  return kPasses;
}

const EffectFunction& effect(std::string_view name) {
  for (const PassInfo& pass : pass_table()) {
    if (pass.function->name == name) return *pass.function;
  }
  throw std::invalid_argument("no effect function " + std::string(name));
}

}  // namespace vesko
