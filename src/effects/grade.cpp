#include "effects/grade.h"

#include <cmath>

#include "effects/record_math.h"
#include "render_constants/render_constants.h"
#include "shaders/shader_sources.h"

namespace vesko::grade {

std::vector<std::string> fade_colors() {
  std::vector<std::string> names = {std::string(kFadeColor.text)};
  for (const auto& [name, hue] : render_constants().fadeColorHues) names.push_back(name);
  return names;
}

ColorParams neutral_color_params(const Params&, const FrameInfo&) {
  ColorParams r;
  r.contrast = 1.0f;
  r.saturation = 1.0f;
  r.gamma = 1.0f;
  r.whiteBalance = kWhiteBalance.number;
  return r;
}

ColorParams color_params(const Params& p, const FrameInfo&) {
  if (p.flag(kNoColorSettings)) return neutral_color_params();
  const RenderConstants& rc = render_constants();

  const float fade = p.num(kFade);
  const float contrast = p.num(kContrast);
  const float exposure = p.num(kExposure);
  const float sat = p.num(kSubtractiveSat);
  const float rich = p.num(kRichness);
  const float hi = p.num(kHighlights);
  const float tint = p.num(kTint);

  // An unknown name (including "neutral") gives the plain grey lift.
  float hue = 0.0f;
  float s = 0.0f;
  const std::string name = p.text(kFadeColor);
  if (auto it = rc.fadeColorHues.find(name); it != rc.fadeColorHues.end()) {
    hue = it->second;
    s = rc.fadeTintStrength;
  }
  const Rgb c = hue_to_rgb(hue);
  const float k = fade * 0.05f;

  ColorParams r;
  r.contrast = (1.0f - fade) * contrast;
  r.brightness = exposure * 0.1f;
  r.saturation = sat * rich;
  r.gamma = hi * (-0.5f) + 1.0f;
  // The shader takes the logarithm of kelvin / 100; below 0 that is NaN, at 0 it gives
  // the same fully red balance that the lowest positive temperatures give.
  r.whiteBalance = limited(p, kWhiteBalance);
  r.tint = tint / 100.0f;
  r.bleachBypass = limited(p, kBleachBypass);
  r.liftR = k * (s * (c.r - 1.0f) + 1.0f);
  r.liftG = k * (s * (c.g - 1.0f) + 1.0f);
  r.liftB = k * (s * (c.b - 1.0f) + 1.0f);
  return finite(r);
}

namespace {

// The white balance and bleach tests are the shader's own, in f32, so they agree with
// what it would decide; the gamma and tone steps, which would only approximate the
// identity in floating point, are left out when their values are exactly neutral.
std::string compiled_call(const ColorParams& r) {
  const bool tone = r.contrast != 1.0f || r.brightness != 0.0f || r.liftR != 0.0f || r.liftG != 0.0f ||
                    r.liftB != 0.0f || r.saturation != 1.0f || r.tint != 0.0f;
  return std::string("grade({c}, {p}, ") + wgsl_bool(r.gamma != 1.0f) + ", " + wgsl_bool(tone) + ", " +
         wgsl_bool(!(std::fabs(r.whiteBalance - 6500.0f) < 1.0f)) + ", " + wgsl_bool(r.bleachBypass > 0.0f) +
         ")";
}

constexpr PassRow kPasses[] = {function_pass("grade", kFunction, record_of<color_params>())};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "grade";
  f.library = &shaders::grade_wgsl;
  f.record_type = "ColorParams";
  f.call_for = call_for<ColorParams, compiled_call>;
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "grade";
  e.group = "Colour grade";
  e.settings = kSettings;
  e.off = &kNoColorSettings;
  e.passes = kPasses;
  return e;
}();

}  // namespace vesko::grade
