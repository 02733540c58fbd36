#pragma once
// Bloom: a blurred copy of the whole image, tinted red, screen-blended over it.
#include <array>

#include "effects/limits.h"
#include "params/setting.h"

namespace vesko::bloom {

inline constexpr Setting kAmount =
    number_setting("bloom-amount", 0.25f, {0, 1}, "opacity of the bloom; 0 or less turns it off",
                   {-kMaxColourFactor, kMaxColourFactor});
inline constexpr Setting kRadius = number_setting("bloom-radius", 10.0f, {0, 40}, "blur radius of the bloom");
inline constexpr Setting kOff = boolean_setting("no-bloom", false, "`true`: no bloom");

inline constexpr std::array kSettings = {kAmount, kRadius, kOff};

}  // namespace vesko::bloom
