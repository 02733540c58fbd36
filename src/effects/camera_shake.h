#pragma once
// Camera shake: the whole picture moved by a smooth, slowly varying offset.
#include <array>

#include "params/setting.h"

namespace vesko::camera_shake {

inline constexpr Setting kAmount =
    number_setting("camera-shake-amount", 0.25f, {0, 2},
                   "amplitude, in pixels × 3 of the frame width; 0 or less turns it off");
inline constexpr Setting kRate = number_setting("camera-shake-rate", 0.5f, {0, 4}, "speed of the shake");
inline constexpr Setting kOff = boolean_setting("no-camera-shake", false, "`true`: no camera shake");

inline constexpr std::array kSettings = {kAmount, kRate, kOff};

}  // namespace vesko::camera_shake
