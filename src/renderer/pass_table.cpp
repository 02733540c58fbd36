#include "renderer/pass_table.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "passes/shader_sources.h"
#include "render_constants/render_constants.h"

namespace vesko {
namespace {

using uniforms::FrameInfo;

// ---- Calls compiled for a record that never changes (StageShader::call_for) ------------

template <typename Record>
Record record_as(const float* values) {
  Record r;
  std::memcpy(static_cast<void*>(&r), values, sizeof r);
  return r;
}
const char* wgsl_bool(bool b) { return b ? "true" : "false"; }

// The grade without the steps its record makes identities. The white balance and
// bleach tests are the shader's own, in f32, so they agree with what it would decide;
// the gamma and tone steps, which would only approximate the identity in floating
// point, are left out when their values are exactly neutral.
std::string grade_call(const float* record) {
  const auto r = record_as<uniforms::ColorParams>(record);
  const bool tone = r.contrast != 1.0f || r.brightness != 0.0f || r.liftR != 0.0f || r.liftG != 0.0f ||
                    r.liftB != 0.0f || r.saturation != 1.0f || r.tint != 0.0f;
  return std::string("color_grade_steps({c}, {p}, ") + wgsl_bool(r.gamma != 1.0f) + ", " + wgsl_bool(tone) +
         ", " + wgsl_bool(!(std::fabs(r.whiteBalance - 6500.0f) < 1.0f)) + ", " +
         wgsl_bool(r.bleachBypass > 0.0f) + ")";
}
// The wheels without the power when every exponent, 1 / max(gamma, 0.01) in f32 as
// the shader works it out, is exactly 1.
std::string wheels_call(const float* record) {
  const auto r = record_as<uniforms::ColorWheelsParams>(record);
  bool gamma = false;
  for (float g : {r.gammaR, r.gammaG, r.gammaB}) gamma = gamma || 1.0f / std::max(g, 0.01f) != 1.0f;
  return std::string("color_wheels_steps({c}, {p}, ") + wgsl_bool(gamma) + ")";
}
// A float as WGSL source that reads back as exactly that float.
std::string wgsl_float(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return "bitcast<f32>(" + std::to_string(bits) + "u)";
}
// The blend with its tint colour worked out here, in f32 as blend_tint_hue does.
std::string blend_call(const float* record) {
  const auto r = record_as<uniforms::BlendParams>(record);
  const float turn = r.hue / 360.0f;
  const float h = (turn - std::floor(turn)) * 6.0f;
  const float i = std::floor(h), f = h - i;
  const float v = 1.0f, s = 1.0f;
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  const std::array<std::array<float, 3>, 6> by_sector = {
      {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}}};
  const auto& rgb = by_sector[static_cast<size_t>(static_cast<int>(i) % 6)];
  return "screen_blend_tinted({c}, f, {t0}, samp, {p}, vec3f(" + wgsl_float(rgb[0]) + ", " +
         wgsl_float(rgb[1]) + ", " + wgsl_float(rgb[2]) + "))";
}
// The curve of the record's direction only.
std::string colorspace_call(const float* record) {
  const bool to_srgb = record_as<uniforms::ColorspaceParams>(record).direction > 0.5f;
  return to_srgb ? "vec4f(linear_to_srgb({c}.rgb), {c}.a)" : "vec4f(srgb_to_linear({c}.rgb), {c}.a)";
}

// ---- Effect functions ------------------------------------------------------------------

using namespace shaders;
using F = RecordForm;
const StageShader kLut3d{"lut3d", &lut3d_wgsl, "", false, 1, true, "lut3d({c}, {t0}, samp)", F::Plain};
const StageShader kColorGrade{"color_grade", &color_grade_wgsl,       "ColorParams", false,     0,
                              false,         "color_grade({c}, {p})", F::Plain,      grade_call};
const StageShader kColorspace{"colorspace", &colorspace_wgsl,       "ColorspaceParams", false,          0,
                              false,        "colorspace({c}, {p})", F::Plain,           colorspace_call};
const StageShader kThreshold{"threshold", &threshold_wgsl, "ThresholdParams",     false,
                             0,           false,           "threshold({c}, {p})", F::Plain};
const StageShader kBlurCopy{"blur_copy", &gaussian_blur_wgsl, "",      false, 0,
                            false,       "blur_copy({c})",    F::Plain};
const StageShader kGaussianBlur{"gaussian_blur",
                                &gaussian_blur_wgsl,
                                "BlurKernel",
                                true,
                                0,
                                false,
                                "gaussian_blur({src}, samp, f, &{p})",
                                F::GaussianKernel};
const StageShader kScatterBlur{"scatter_blur",
                               &scatter_blur_wgsl,
                               "ScatterKernel",
                               true,
                               0,
                               false,
                               "scatter_blur({src}, samp, f, &{p})",
                               F::ScatterKernel};
const StageShader kCombine{
    "combine", &combine_wgsl, "CombineParams", false, 2, false, "combine({c}, f, {t0}, {t1}, samp, {p})",
    F::Plain};
const StageShader kScreenBlend{"screen_blend",
                               &screen_blend_wgsl,
                               "BlendParams",
                               false,
                               1,
                               false,
                               "screen_blend({c}, f, {t0}, samp, {p})",
                               F::Plain,
                               blend_call};
const StageShader kAberration{
    "aberration", &aberration_wgsl, "AberrationParams", true, 0, false, "aberration({src}, samp, f, {p})",
    F::Plain};
const StageShader kGrain{"grain", &grain_wgsl, "GrainParams",        false,
                         0,       false,       "grain({c}, f, {p})", F::Plain};
const StageShader kVignette{"vignette", &vignette_wgsl, "VignetteParams",        false,
                            0,          false,          "vignette({c}, f, {p})", F::Plain};
const StageShader kColorWheels{
    "color_wheels",           &color_wheels_wgsl, "ColorWheelsParams", false, 0, false,
    "color_wheels({c}, {p})", F::Plain,           wheels_call};
const StageShader kSplitTone{"split_tone", &split_tone_wgsl,       "SplitToneParams", false, 0,
                             false,        "split_tone({c}, {p})", F::Plain};
const StageShader kCameraShake{
    "camera_shake", &camera_shake_wgsl, "ShakeParams", true, 0, false, "camera_shake({src}, samp, f, {p})",
    F::Plain};

// ---- When each pass runs ---------------------------------------------------------------

bool always(const Params&, bool) { return true; }
bool with_lut(const Params&, bool has_lut) { return has_lut; }
bool linear_light(const Params& p, bool) {
  return p.halation_enabled() || p.aberration_enabled() || p.bloom_enabled() || p.grain_enabled() ||
         p.vignette_enabled();
}
// Only the JSON boolean false turns the halation threshold into a plain copy.
bool highlights_only(const Params& p) { return p.flag("halation-highlights-only", true); }
bool halation_threshold(const Params& p, bool) { return p.halation_enabled() && highlights_only(p); }
bool halation_copy(const Params& p, bool) { return p.halation_enabled() && !highlights_only(p); }
bool halation(const Params& p, bool) { return p.halation_enabled(); }
bool aberration(const Params& p, bool) { return p.aberration_enabled(); }
bool bloom(const Params& p, bool) { return p.bloom_enabled(); }
bool grain(const Params& p, bool) { return p.grain_enabled(); }
bool vignette(const Params& p, bool) { return p.vignette_enabled(); }
bool color_wheels(const Params& p, bool) {
  return !p.flag("no-color-wheels", false) && uniforms::color_wheels_active(p);
}
bool split_tone(const Params& p, bool) {
  return !p.flag("no-split-tone", false) && p.num(setting::kSplitToneAmount) > 0.0f;
}
bool shake(const Params& p, bool) {
  return !p.flag("no-camera-shake", false) && p.num(setting::kCameraShakeAmount) > 0.0f;
}

// ---- Records ---------------------------------------------------------------------------

template <typename Record>
PassRecord from(const Record& record) {
  static_assert(sizeof(Record) % sizeof(float) == 0, "records hold floats only");
  PassRecord r;
  static_assert(sizeof(Record) <= sizeof r.values, "records are at most 48 bytes");
  std::memcpy(r.values.data(), &record, sizeof record);
  r.count = sizeof(Record) / sizeof(float);
  return r;
}

// A pass's record maker from a function of the settings and the frame, whose return
// type is the record's type.
template <auto Make>
constexpr RecordMaker record() {
  using Record = decltype(Make(std::declval<const Params&>(), std::declval<const FrameInfo&>()));
  return {[](const Params& p, const FrameInfo& f) { return from(Make(p, f)); },
          static_cast<uint32_t>(sizeof(Record))};
}
// The downsampling copies are the blur with its identity record, which reduces to the
// filtered read: they need no record, and neither does the LUT.
constexpr RecordMaker kNoRecord{};

uniforms::ColorParams grade_record(const Params& p, const FrameInfo&) {
  if (p.flag("no-color-settings", false)) return uniforms::neutral_color_params();
  return uniforms::color_params(p, render_constants());
}
uniforms::ColorspaceParams to_linear_record(const Params&, const FrameInfo&) {
  return uniforms::colorspace_params(false);
}
uniforms::ColorspaceParams to_srgb_record(const Params&, const FrameInfo&) {
  return uniforms::colorspace_params(true);
}
uniforms::ThresholdParams threshold_record(const Params&, const FrameInfo&) {
  return uniforms::threshold_params(render_constants());
}
uniforms::ScatterBlurParams scatter_h_record(const Params& p, const FrameInfo& f) {
  return uniforms::scatter_params(p, render_constants(), f, true);
}
uniforms::ScatterBlurParams scatter_v_record(const Params& p, const FrameInfo& f) {
  return uniforms::scatter_params(p, render_constants(), f, false);
}
uniforms::CombineParams combine_record(const Params& p, const FrameInfo&) {
  return uniforms::combine_params(p, render_constants());
}
uniforms::AberrationParams aberration_record(const Params& p, const FrameInfo&) {
  return uniforms::aberration_params(p);
}
uniforms::BlurParams bloom_h_record(const Params& p, const FrameInfo& f) {
  return uniforms::bloom_blur_params(p, render_constants(), f, true);
}
uniforms::BlurParams bloom_v_record(const Params& p, const FrameInfo& f) {
  return uniforms::bloom_blur_params(p, render_constants(), f, false);
}
uniforms::BlendParams blend_record(const Params& p, const FrameInfo&) { return uniforms::blend_params(p); }
uniforms::GrainParams grain_record(const Params& p, const FrameInfo& f) {
  return uniforms::grain_params(p, f);
}
uniforms::VignetteParams vignette_record(const Params& p, const FrameInfo&) {
  return uniforms::vignette_params(p);
}
uniforms::ColorWheelsParams wheels_record(const Params& p, const FrameInfo&) {
  return uniforms::color_wheels_params(p);
}
uniforms::SplitToneParams split_tone_record(const Params& p, const FrameInfo&) {
  return uniforms::split_tone_params(p);
}
uniforms::ShakeParams shake_record(const Params& p, const FrameInfo& f) {
  return uniforms::shake_params(p, f);
}
uniforms::ColorParams output_record(const Params&, const FrameInfo&) {
  return uniforms::neutral_color_params();
}

}  // namespace

// ---- The chain -------------------------------------------------------------------------

const std::vector<PassInfo>& pass_table() {
  using I = Image;
  constexpr std::array<Image, 2> kNoInputs{I::None, I::None};
  static const std::vector<PassInfo> kPasses = {
      {"lut", with_lut, &kLut3d, I::Current, I::Next, {I::Lut, I::None}, kNoRecord, false},
      {"grade", always, &kColorGrade, I::Current, I::Next, kNoInputs, record<grade_record>(), false},
      {"to-linear", linear_light, &kColorspace, I::Current, I::Next, kNoInputs, record<to_linear_record>(),
       false},
      {"halation-threshold", halation_threshold, &kThreshold, I::Current, I::HalfC, kNoInputs,
       record<threshold_record>(), false},
      {"halation-copy", halation_copy, &kBlurCopy, I::Current, I::HalfC, kNoInputs, kNoRecord, false},
      {"scatter-h", halation, &kScatterBlur, I::HalfC, I::HalfB, kNoInputs, record<scatter_h_record>(),
       false},
      {"scatter-v", halation, &kScatterBlur, I::HalfB, I::HalfA, kNoInputs, record<scatter_v_record>(),
       false},
      {"combine",
       halation,
       &kCombine,
       I::Current,
       I::Next,
       {I::HalfA, I::HalfC},
       record<combine_record>(),
       false},
      {"aberration", aberration, &kAberration, I::Current, I::Next, kNoInputs, record<aberration_record>(),
       false},
      {"bloom-copy", bloom, &kBlurCopy, I::Current, I::HalfA, kNoInputs, kNoRecord, false},
      {"bloom-blur-h", bloom, &kGaussianBlur, I::HalfA, I::HalfB, kNoInputs, record<bloom_h_record>(), false},
      {"bloom-blur-v", bloom, &kGaussianBlur, I::HalfB, I::HalfA, kNoInputs, record<bloom_v_record>(), false},
      {"blend",
       bloom,
       &kScreenBlend,
       I::Current,
       I::Next,
       {I::HalfA, I::None},
       record<blend_record>(),
       false},
      {"grain", grain, &kGrain, I::Current, I::Next, kNoInputs, record<grain_record>(), true},
      {"vignette", vignette, &kVignette, I::Current, I::Next, kNoInputs, record<vignette_record>(), false},
      {"to-srgb", linear_light, &kColorspace, I::Current, I::Next, kNoInputs, record<to_srgb_record>(),
       false},
      {"color-wheels", color_wheels, &kColorWheels, I::Current, I::Next, kNoInputs, record<wheels_record>(),
       false},
      {"split-tone", split_tone, &kSplitTone, I::Current, I::Next, kNoInputs, record<split_tone_record>(),
       false},
      {"shake", shake, &kCameraShake, I::Current, I::Next, kNoInputs, record<shake_record>(), true},
      {"output", always, &kColorGrade, I::Current, I::Output, kNoInputs, record<output_record>(), false},
  };
  return kPasses;
}

const StageShader& effect(std::string_view name) {
  for (const PassInfo& pass : pass_table()) {
    if (pass.shader->name == name) return *pass.shader;
  }
  throw std::invalid_argument("no effect function " + std::string(name));
}

}  // namespace vesko
