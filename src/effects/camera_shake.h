/*
 * Declares camera shake's settings, the 16-byte record its shader reads, and the functions that
 * check the switch and fill the record from the settings and the frame.
 */
#pragma once
// Camera shake: the whole picture moved by a smooth, slowly varying offset.
#include <array>
#include <cstddef>

#include "effects/effect.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::camera_shake {

inline constexpr Setting kAmount =
    number_setting("camera-shake-amount", 0.25f, {0, 2},
                   "amplitude, in pixels × 3 of the frame width; 0 or less turns it off");
inline constexpr Setting kRate = number_setting("camera-shake-rate", 0.5f, {0, 4}, "speed of the shake");
inline constexpr Setting kOff = boolean_setting("no-camera-shake", false, "`true`: no camera shake");

inline constexpr std::array kSettings = {kAmount, kRate, kOff};

// The record as shaders/camera_shake.wgsl declares it.
struct ShakeParams {
  float amplitude = 0, period1 = 0, period2 = 0, frame = 0;
};
// The shader reads frame from byte 12, so the four floats must keep this order with no padding.
static_assert(sizeof(ShakeParams) == 16 && offsetof(ShakeParams, frame) == 12, "ShakeParams layout");

bool enabled(const Params& p);
ShakeParams shake_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::camera_shake
