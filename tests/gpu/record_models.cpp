/*
 * Rebuilds each pass's effect record from the settings, the render constants and the frame. record
 * picks the pass by name and either builds the record inline or hands it to a helper for the
 * grade, the halation blur, the split tone or the shake. colour_of turns a hue into the colour
 * that the fade tint and the split tone use, and height_scale makes blur widths follow the frame
 * height. Copy passes get an empty record, and an unknown name throws.
 */
#include "gpu/record_models.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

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
#include "render_constants/render_constants.h"

namespace vesko::model {
namespace {

struct Colour {
  float r, g, b;
};

// A hue in degrees as the fully saturated colour of its sector of the colour wheel.
Colour colour_of(float hue) {
  // fmod keeps the sign of the hue, so -30 becomes 330 on the next line.
  float h = std::fmod(hue, 360.0f);
  if (h < 0.0f) h += 360.0f;
  const float sector = std::floor(h / 60.0f);
  // This is the position within the sector: hue 90 gives sector 1 and rise 0.5, so case 1 returns
  // (0.5, 1, 0).
  const float rise = h / 60.0f - sector, fall = 1.0f - rise;
  // A tiny negative hue plus 360 can round to 360, which gives sector 6. % 6 folds that to case 0
  // with rise 0, which is red, as for hue 0.
  switch (static_cast<int>(sector) % 6) {
    case 0: return {1, rise, 0};
    case 1: return {fall, 1, 0};
    case 2: return {0, 1, rise};
    case 3: return {0, fall, 1};
    case 4: return {rise, 0, 1};
    default: return {1, 0, fall};
  }
}

// Blur widths are meant at the reference height.
float height_scale(const FrameInfo& f) { return float(f.height) / render_constants().referenceHeight; }

grade::ColorParams grade_record(const Params& p) {
  using namespace grade;
  ColorParams r;
  // A neutral grade; fields not set here keep the values ColorParams starts with.
  if (p.flag(kNoColorSettings)) {
    r.contrast = r.saturation = r.gamma = 1.0f;
    r.whiteBalance = 6500.0f;
    return r;
  }
  const RenderConstants& rc = render_constants();
  const auto named = rc.fadeColorHues.find(p.text(kFadeColor));
  // A fade colour name not in the table gives hue 0 and strength 0, so the lift is the same on
  // every channel.
  const bool tinted = named != rc.fadeColorHues.end();
  const Colour c = colour_of(tinted ? named->second : 0.0f);
  const float strength = tinted ? rc.fadeTintStrength : 0.0f;
  const float fade = p.num(kFade), lift = fade * 0.05f;
  r.contrast = (1.0f - fade) * p.num(kContrast);
  r.brightness = p.num(kExposure) * 0.1f;
  r.saturation = p.num(kSubtractiveSat) * p.num(kRichness);
  r.gamma = 1.0f - 0.5f * p.num(kHighlights);
  r.whiteBalance = std::max(p.num(kWhiteBalance), 0.0f);
  r.tint = p.num(kTint) / 100.0f;
  r.bleachBypass = p.num(kBleachBypass);
  // A channel at 1 in the tint colour gets the whole lift, and one at 0 gets lift * (1 -
  // strength); fade 0.4 gives lift 0.02.
  r.liftR = lift * (1.0f + strength * (c.r - 1.0f));
  r.liftG = lift * (1.0f + strength * (c.g - 1.0f));
  r.liftB = lift * (1.0f + strength * (c.b - 1.0f));
  return r;
}

halation::ScatterBlurParams halation_blur_record(const Params& p, const FrameInfo& f) {
  const RenderConstants& rc = render_constants();
  // The radius times the sigma factor, scaled to this frame's height, then multiplied per channel.
  const float base = p.num(halation::kRadius) * rc.blurSigmaFactor * height_scale(f);
  halation::ScatterBlurParams r;
  for (int c = 0; c < 3; ++c) r.sigma[c] = base * rc.halationChannelSigma[c];
  r.psf0 = rc.halationPsf[0];
  r.psf1 = rc.halationPsf[1];
  return r;
}

split_tone::SplitToneParams split_tone_record(const Params& p) {
  using namespace split_tone;
  const float amount = p.num(kAmount);
  // Each colour as an offset around its own mean, so it moves channels apart only.
  auto offsets = [&](float hue, float strength) {
    const Colour c = colour_of(hue);
    // Removing the mean makes the three offsets sum to zero: hue 0 is (1, 0, 0) with mean 1/3,
    // giving offsets (2/3, -1/3, -1/3) times amount and strength.
    const float mean = (c.r + c.g + c.b) / 3.0f;
    return Colour{(c.r - mean) * amount * strength, (c.g - mean) * amount * strength,
                  (c.b - mean) * amount * strength};
  };
  const Colour shadow = offsets(p.num(kShadowHue), 0.3f);
  const Colour highlight = offsets(p.num(kHighlightHue), 0.3f * p.num(kHighlightStrength));
  SplitToneParams r;
  r.shadowR = shadow.r;
  r.shadowG = shadow.g;
  r.shadowB = shadow.b;
  r.highlightR = highlight.r;
  r.highlightG = highlight.g;
  r.highlightB = highlight.b;
  r.midR = -0.1f * p.num(kPivot);
  r.amount = amount;
  r.protectNeutrals = p.flag(kProtectNeutrals) ? 1.0f : 0.0f;
  return r;
}

camera_shake::ShakeParams shake_record(const Params& p, const FrameInfo& f) {
  using namespace camera_shake;
  // The 0.01 keeps rate 0 finite, with a period of 3000, and the max keeps the period at least 1.
  const float period = std::max(30.0f / (p.num(kRate) + 0.01f), 1.0f);
  return {3.0f * p.num(kAmount) / float(f.width), period, 1.3f * period, float(f.frame_index)};
}

}  // namespace

EffectRecord record(std::string_view pass, const Params& p, const FrameInfo& f) {
  const RenderConstants& rc = render_constants();
  // These passes take no record, so they get an empty EffectRecord.
  if (pass == "lut" || pass == "halation-copy" || pass == "bloom-copy") return {};
  if (pass == "grade") return grade_record(p);
  // The output pass uses the grade with colour settings off.
  if (pass == "output") return grade_record(Params(json::Object{{"no-color-settings", json::Value(true)}}));
  if (pass == "to-linear") return colorspace::ColorspaceParams{0.0f};
  if (pass == "to-srgb") return colorspace::ColorspaceParams{1.0f};
  if (pass == "halation-threshold")
    return halation::ThresholdParams{rc.halationThreshold[0], rc.halationThreshold[1]};
  if (pass == "halation-blur-h" || pass == "halation-blur-v") return halation_blur_record(p, f);
  if (pass == "halation-combine") return halation::CombineParams{p.num(halation::kAmount), rc.halationRing};
  if (pass == "aberration") return aberration::AberrationParams{0.02f * p.num(aberration::kAmount)};
  if (pass == "bloom-blur-h" || pass == "bloom-blur-v") {
    return bloom::BlurParams{p.num(bloom::kRadius) * rc.blurSigmaFactor * height_scale(f)};
  }
  if (pass == "bloom-blend") return bloom::BlendParams{p.num(bloom::kAmount)};
  if (pass == "grain") {
    using namespace grain;
    // The frame index makes the grain record change from frame to frame.
    return GrainParams{p.num(kSize), p.num(kSaturation), float(f.frame_index), p.num(kIso)};
  }
  if (pass == "vignette") {
    using namespace vignette;
    // π/2 times the amount.
    return VignetteParams{1.5707964f * p.num(kAmount), 1.0f - 0.5f * p.num(kSize)};
  }
  if (pass == "color-wheels") {
    using namespace color_wheels;
    return ColorWheelsParams{p.num(kLiftR),  p.num(kLiftG),  p.num(kLiftB),  0,
                             p.num(kGammaR), p.num(kGammaG), p.num(kGammaB), 0,
                             p.num(kGainR),  p.num(kGainG),  p.num(kGainB),  0};
  }
  if (pass == "split-tone") return split_tone_record(p);
  if (pass == "camera-shake") return shake_record(p, f);
  throw std::invalid_argument("no record model of the pass " + std::string(pass));
}

}  // namespace vesko::model
