/*
 * Builds, once, the fixed list of chain rows that the renderer walks in order, and looks effect
 * functions up by name in it. Two helpers fill a PassInfo for either kind of row: an effect row
 * carries a function pointer, and a blur row carries a null function and its axis. record<Make>()
 * turns an effect module's record maker into the plain function pointer and byte size a
 * RecordMaker holds, so every row is plain data. effect() scans the same table, so it finds only
 * functions that some row uses.
 */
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
  // The lambda captures nothing, because Make is a template argument, so it converts to the plain
  // function pointer RecordMaker stores; size is the byte size of Make's result, for example 16
  // for a record of four floats.
  return {[](const Params& p, const FrameInfo& f) { return EffectRecord{Make(p, f)}; },
          static_cast<uint32_t>(sizeof(Record))};
}
// The downsampling copies need no record, and neither does the LUT.
constexpr RecordMaker kNoRecord{};

// The two kinds of row: an effect function, and one axis of a blur.
PassInfo effect_pass(std::string_view name, bool (*enabled)(const Params&), const EffectFunction& function,
                     ImageRole source, ImageRole target, std::array<ImageRole, 2> inputs, RecordMaker record,
                     bool per_frame = false) {
  // Effect rows get Axis::Horizontal in blur_axis; is_blur tells the two kinds apart by the null
  // function, not by this field.
  return {name, enabled, &function, Axis::Horizontal, source, target, inputs, record, per_frame};
}
PassInfo blur_pass(std::string_view name, bool (*enabled)(const Params&), Axis axis, ImageRole source,
                   ImageRole target, RecordMaker record) {
  // A null function is what marks a blur row; it reads only its source, and its record never
  // follows the frame counter.
  return {name, enabled, nullptr, axis, source, target, {ImageRole::None, ImageRole::None}, record, false};
}

}  // namespace

const std::vector<PassInfo>& pass_table() {
  using I = ImageRole;
  constexpr std::array<ImageRole, 2> kNoInputs{I::None, I::None};
  // Built on the first call, as a function-local static whose construction the language makes
  // thread-safe, and never changed afterwards, so Pass pointers into it stay valid. The image
  // routing is as follows. Halation fills HalfC by threshold or copy, blurs it from HalfC to HalfB
  // to HalfA, and combine reads HalfA and HalfC. Bloom then reuses HalfA and HalfB: it copies into
  // HalfA, blurs through HalfB back into HalfA, and blend reads HalfA.
  static const std::vector<PassInfo> kPasses = {
      effect_pass("lut", nullptr, lut::kFunction, I::Current, I::Next, {I::Lut, I::None}, kNoRecord),
      effect_pass("grade", nullptr, grade::kFunction, I::Current, I::Next, kNoInputs,
                  record<grade::color_params>()),
      effect_pass("to-linear", colorspace::needed, colorspace::kFunction, I::Current, I::Next, kNoInputs,
                  record<colorspace::to_linear_params>()),
      effect_pass("halation-threshold", halation::scatters_highlights, halation::kThreshold, I::Current,
                  I::HalfC, kNoInputs, record<halation::threshold_params>()),
      effect_pass("halation-copy", halation::scatters_whole_image, downsample::kFunction, I::Current,
                  I::HalfC, kNoInputs, kNoRecord),
      blur_pass("scatter-h", halation::enabled, Axis::Horizontal, I::HalfC, I::HalfB,
                record<halation::scatter_params>()),
      blur_pass("scatter-v", halation::enabled, Axis::Vertical, I::HalfB, I::HalfA,
                record<halation::scatter_params>()),
      effect_pass("combine", halation::enabled, halation::kCombine, I::Current, I::Next, {I::HalfA, I::HalfC},
                  record<halation::combine_params>()),
      effect_pass("aberration", aberration::enabled, aberration::kFunction, I::Current, I::Next, kNoInputs,
                  record<aberration::aberration_params>()),
      effect_pass("bloom-copy", bloom::enabled, downsample::kFunction, I::Current, I::HalfA, kNoInputs,
                  kNoRecord),
      blur_pass("bloom-blur-h", bloom::enabled, Axis::Horizontal, I::HalfA, I::HalfB,
                record<bloom::blur_params>()),
      blur_pass("bloom-blur-v", bloom::enabled, Axis::Vertical, I::HalfB, I::HalfA,
                record<bloom::blur_params>()),
      effect_pass("blend", bloom::enabled, bloom::kBlend, I::Current, I::Next, {I::HalfA, I::None},
                  record<bloom::blend_params>()),
      effect_pass("grain", grain::enabled, grain::kFunction, I::Current, I::Next, kNoInputs,
                  record<grain::grain_params>(), /*per_frame=*/true),
      effect_pass("vignette", vignette::enabled, vignette::kFunction, I::Current, I::Next, kNoInputs,
                  record<vignette::vignette_params>()),
      effect_pass("to-srgb", colorspace::needed, colorspace::kFunction, I::Current, I::Next, kNoInputs,
                  record<colorspace::to_srgb_params>()),
      effect_pass("color-wheels", color_wheels::enabled, color_wheels::kFunction, I::Current, I::Next,
                  kNoInputs, record<color_wheels::color_wheels_params>()),
      effect_pass("split-tone", split_tone::enabled, split_tone::kFunction, I::Current, I::Next, kNoInputs,
                  record<split_tone::split_tone_params>()),
      effect_pass("shake", camera_shake::enabled, camera_shake::kFunction, I::Current, I::Next, kNoInputs,
                  record<camera_shake::shake_params>(), /*per_frame=*/true),
      effect_pass("output", nullptr, grade::kFunction, I::Current, I::Output, kNoInputs,
                  record<grade::neutral_color_params>()),
  };
  return kPasses;
}

const EffectFunction& effect(std::string_view name) {
  // A linear scan that skips blur rows by their null function. Grade and output share
  // grade::kFunction, and to-linear and to-srgb share colorspace::kFunction, so the first match is
  // the same object that either row uses.
  for (const PassInfo& pass : pass_table()) {
    if (pass.function && pass.function->name == name) return *pass.function;
  }
  // A name that no row's function carries is treated as a caller error, not as an empty result.
  throw std::invalid_argument("no effect function " + std::string(name));
}

}  // namespace vesko
