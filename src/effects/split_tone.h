#pragma once
// Split tone: shadow and highlight colours by hue.
#include <array>

#include "effects/limits.h"
#include "params/setting.h"

namespace vesko::split_tone {

inline constexpr Setting kAmount =
    number_setting("split-tone-amount", 0.0f, {0, 1}, "strength of the split tone; it runs only above 0",
                   {-kMaxColourFactor, kMaxColourFactor});
inline constexpr Setting kShadowHue =
    number_setting("split-tone-shadow-hue", 30.0f, {0, 360}, "shadow colour, hue in degrees");
inline constexpr Setting kHighlightHue =
    number_setting("split-tone-highlight-hue", 210.0f, {0, 360}, "highlight colour, hue in degrees");
inline constexpr Setting kHighlightStrength = number_setting("split-tone-highlight-strength", 0.5f, {0, 2},
                                                             "highlight strength relative to the shadows");
inline constexpr Setting kPivot =
    number_setting("split-tone-pivot", 0.3f, {0, 1}, "pushes red in the midtones down by pivot × 0.1");
inline constexpr Setting kProtectNeutrals = boolean_setting(
    "split-tone-protect-neutrals", false, "`true`: mix the toned colour with the original by the amount");
inline constexpr Setting kOff = boolean_setting("no-split-tone", false, "`true`: no split tone");

inline constexpr std::array kSettings = {kAmount, kShadowHue,       kHighlightHue, kHighlightStrength,
                                         kPivot,  kProtectNeutrals, kOff};

}  // namespace vesko::split_tone
