#include "renderer/pass_table.h"

#include <algorithm>

#include "render_constants/render_constants.h"

namespace vesko {
namespace {

template <size_t N>
PassRecord from(const std::array<float, N>& record) {
  PassRecord r;
  std::copy(record.begin(), record.end(), r.values.begin());
  r.count = N;
  return r;
}

using uniforms::FrameInfo;
using I = Image;
constexpr std::array<Image, 2> kNoInputs{I::None, I::None};

PassRecord grade(const Params& p, const FrameInfo&) {
  if (p.flag("no-color-settings", false)) return from(uniforms::neutral_color_params());
  return from(uniforms::color_params(p, render_constants()));
}
PassRecord to_linear(const Params&, const FrameInfo&) { return from(uniforms::colorspace_params(false)); }
PassRecord to_srgb(const Params&, const FrameInfo&) { return from(uniforms::colorspace_params(true)); }
PassRecord threshold(const Params&, const FrameInfo&) {
  return from(uniforms::threshold_params(render_constants()));
}
PassRecord scatter_h(const Params& p, const FrameInfo& f) {
  return from(uniforms::scatter_params(p, render_constants(), f, true));
}
PassRecord scatter_v(const Params& p, const FrameInfo& f) {
  return from(uniforms::scatter_params(p, render_constants(), f, false));
}
PassRecord combine(const Params& p, const FrameInfo&) {
  return from(uniforms::combine_params(p, render_constants()));
}
PassRecord aberration(const Params& p, const FrameInfo&) { return from(uniforms::aberration_params(p)); }
PassRecord bloom_h(const Params& p, const FrameInfo& f) {
  return from(uniforms::bloom_blur_params(p, render_constants(), f, true));
}
PassRecord bloom_v(const Params& p, const FrameInfo& f) {
  return from(uniforms::bloom_blur_params(p, render_constants(), f, false));
}
PassRecord blend(const Params& p, const FrameInfo&) { return from(uniforms::blend_params(p)); }
PassRecord grain(const Params& p, const FrameInfo& f) { return from(uniforms::grain_params(p, f)); }
PassRecord vignette(const Params& p, const FrameInfo&) { return from(uniforms::vignette_params(p)); }
PassRecord wheels(const Params& p, const FrameInfo&) { return from(uniforms::color_wheels_params(p)); }
PassRecord split_tone(const Params& p, const FrameInfo&) { return from(uniforms::split_tone_params(p)); }
PassRecord shake(const Params& p, const FrameInfo& f) { return from(uniforms::shake_params(p, f)); }
PassRecord output(const Params&, const FrameInfo&) { return from(uniforms::neutral_color_params()); }

// In the order of the Pass enum. The downsampling copies are the blur with its
// identity record, which reduces to the filtered read: they need no record. The blurs'
// records reach the GPU as per-tap kernels (blur_kernels.h).
const PassInfo kPasses[] = {
    {"lut", Stage::Lut, I::Current, I::Next, {I::Lut, I::None}, nullptr, false},
    {"grade", Stage::ColorGrade, I::Current, I::Next, kNoInputs, grade, false},
    {"to-linear", Stage::Colorspace, I::Current, I::Next, kNoInputs, to_linear, false},
    {"halation-threshold", Stage::Threshold, I::Current, I::HalfC, kNoInputs, threshold, false},
    {"halation-copy", Stage::BlurCopy, I::Current, I::HalfC, kNoInputs, nullptr, false},
    {"scatter-h", Stage::ScatterBlur, I::HalfC, I::HalfB, kNoInputs, scatter_h, false},
    {"scatter-v", Stage::ScatterBlur, I::HalfB, I::HalfA, kNoInputs, scatter_v, false},
    {"combine", Stage::Combine, I::Current, I::Next, {I::HalfA, I::HalfC}, combine, false},
    {"aberration", Stage::Aberration, I::Current, I::Next, kNoInputs, aberration, false},
    {"bloom-copy", Stage::BlurCopy, I::Current, I::HalfA, kNoInputs, nullptr, false},
    {"bloom-blur-h", Stage::GaussianBlur, I::HalfA, I::HalfB, kNoInputs, bloom_h, false},
    {"bloom-blur-v", Stage::GaussianBlur, I::HalfB, I::HalfA, kNoInputs, bloom_v, false},
    {"blend", Stage::ScreenBlend, I::Current, I::Next, {I::HalfA, I::None}, blend, false},
    {"grain", Stage::Grain, I::Current, I::Next, kNoInputs, grain, true},
    {"vignette", Stage::Vignette, I::Current, I::Next, kNoInputs, vignette, false},
    {"to-srgb", Stage::Colorspace, I::Current, I::Next, kNoInputs, to_srgb, false},
    {"color-wheels", Stage::ColorWheels, I::Current, I::Next, kNoInputs, wheels, false},
    {"split-tone", Stage::SplitTone, I::Current, I::Next, kNoInputs, split_tone, false},
    {"shake", Stage::CameraShake, I::Current, I::Next, kNoInputs, shake, true},
    {"output", Stage::ColorGrade, I::Current, I::Output, kNoInputs, output, false},
};
static_assert(std::size(kPasses) == static_cast<size_t>(Pass::Output) + 1, "one row per pass");

}  // namespace

const PassInfo& pass_info(Pass pass) { return kPasses[static_cast<size_t>(pass)]; }

PassRecord pass_record(Pass pass, const Params& params, const uniforms::FrameInfo& frame) {
  const PassInfo& info = pass_info(pass);
  return info.record ? info.record(params, frame) : PassRecord{};
}

}  // namespace vesko
