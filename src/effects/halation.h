#pragma once
// Halation: the highlights scattered with a two-Gaussian point-spread function per
// channel, the core subtracted, and the warm ring added back.
#include <array>

#include "effects/limits.h"
#include "params/setting.h"

namespace vesko::halation {

inline constexpr Setting kAmount =
    number_setting("halation-amount", 0.25f, {0, 2}, "strength of the halation ring; 0 or less turns it off",
                   {-kMaxColourFactor, kMaxColourFactor});
inline constexpr Setting kRadius = number_setting("halation-radius", 4.0f, {0, 20}, "spread of the halation");
inline constexpr Setting kHighlightsOnly = boolean_setting(
    "halation-highlights-only", true, "`false`: scatter the whole image, not just the highlights");
inline constexpr Setting kOff = boolean_setting("no-halation", false, "`true`: no halation");

inline constexpr std::array kSettings = {kAmount, kRadius, kHighlightsOnly, kOff};

}  // namespace vesko::halation
