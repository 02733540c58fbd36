#pragma once
// Chromatic aberration: red and blue scaled radially against green.
#include <array>

#include "params/setting.h"

namespace vesko::aberration {

inline constexpr Setting kAmount =
    number_setting("aberration", 0.3f, {0, 2}, "radial offset (× 0.02); 0 or less turns it off");
inline constexpr Setting kOff = boolean_setting("no-aberration", false, "`true`: no aberration");

inline constexpr std::array kSettings = {kAmount, kOff};

}  // namespace vesko::aberration
