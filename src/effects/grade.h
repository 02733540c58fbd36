#pragma once
// The colour grade: gamma, contrast, exposure, fade with tinted blacks, saturation,
// white balance, tint and bleach bypass, in one pass that always runs. Its function
// also writes the output, with the neutral record.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "effects/effect.h"
#include "effects/limits.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::grade {

// "neutral" and the fade colours of the render constants.
std::vector<std::string> fade_colors();

inline constexpr Setting kExposure =
    number_setting("exposure", 0.0f, {-3, 3}, "brightness offset, exposure × 0.1");
inline constexpr Setting kContrast = number_setting("contrast", 1.0f, {0, 2}, "contrast around mid grey");
inline constexpr Setting kSubtractiveSat =
    number_setting("subtractive-sat", 1.0f, {0, 2}, "saturation factor");
inline constexpr Setting kRichness =
    number_setting("richness", 1.0f, {0, 2}, "saturation factor (multiplies the one above)");
inline constexpr Setting kHighlights =
    number_setting("highlights", 0.0f, {-1, 1}, "gamma = 1 − highlights × 0.5 (positive brightens)");
inline constexpr Setting kWhiteBalance =
    number_setting("white-balance", 6500.0f, {2000, 12000},
                   "colour temperature in kelvin; within 1 K of 6500 is neutral", {0, kUnbounded});
inline constexpr Setting kTint = number_setting("tint", 0.0f, {-50, 50}, "adds tint / 1000 to green");
inline constexpr Setting kBleachBypass =
    number_setting("bleach-bypass", 0.0f, {0, 1}, "mix towards a contrast-stretched luma",
                   {-kMaxBleachBypass, kMaxBleachBypass});
inline constexpr Setting kFade =
    number_setting("fade", 0.0f, {0, 1}, "lowers contrast and lifts the blacks by fade × 0.05");
inline constexpr Setting kFadeColor = string_setting(
    "fade-color", "neutral", fade_colors,
    "tint of the lifted blacks: \"warm\", \"green\", \"teal\", \"magenta\"; anything else is grey");
inline constexpr Setting kNoColorSettings =
    boolean_setting("no-color-settings", false, "`true`: the grade leaves colours unchanged");

inline constexpr std::array kSettings = {kExposure,   kContrast,     kSubtractiveSat, kRichness,
                                         kHighlights, kWhiteBalance, kTint,           kBleachBypass,
                                         kFade,       kFadeColor,    kNoColorSettings};

// The record as shaders/grade.wgsl declares it: the same field names in the same
// order, every field a 32-bit float. Fields not set stay 0, pads included.
struct ColorParams {
  float contrast = 0, brightness = 0, saturation = 0, gamma = 0;
  float whiteBalance = 0, tint = 0, bleachBypass = 0, _pad = 0;
  float liftR = 0, liftG = 0, liftB = 0, _pad2 = 0;
};
static_assert(sizeof(ColorParams) == 48 && offsetof(ColorParams, whiteBalance) == 16 &&
                  offsetof(ColorParams, liftR) == 32,
              "ColorParams layout");

// The grade that leaves colours unchanged but for clamping them to 0..1.
ColorParams neutral_color_params(const Params& p = {}, const FrameInfo& f = {});
// The grade of the settings; "no-color-settings" gives the neutral one.
ColorParams color_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::grade
