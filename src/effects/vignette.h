#pragma once
// Vignette: a cos² falloff towards the borders.
#include <array>

#include "params/setting.h"

namespace vesko::vignette {

inline constexpr Setting kAmount =
    number_setting("vignette-amount", 0.25f, {0, 1}, "strength (falloff angle); 0 or less turns it off");
inline constexpr Setting kSize = number_setting("vignette-size", 0.25f, {0, 1},
                                                "squashes the falloff vertically: aspect = 1 − size × 0.5");
inline constexpr Setting kOff = boolean_setting("no-vignette", false, "`true`: no vignette");

inline constexpr std::array kSettings = {kAmount, kSize, kOff};

}  // namespace vesko::vignette
