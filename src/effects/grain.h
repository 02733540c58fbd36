/*
 * Declares grain's settings, its record and its maker. grain.cpp turns the settings and the frame
 * index into the record, and enabled keeps the pass off when kOff is set or the ISO is not
 * positive.
 */
#pragma once
// Grain: three-octave value noise, strongest in the shadows, changing every frame.
#include <array>
#include <cstddef>

#include "effects/effect.h"
#include "effects/limits.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::grain {

inline constexpr Setting kIso = number_setting(
    "grain-iso", 400.0f, {0, 3200}, "film speed; strength is ISO / 3200 (at most 1); 0 or less turns it off");
// grain_params replaces a size of −1 or less with the default 0, because the shader divides by 1 +
// size.
inline constexpr Setting kSize = number_setting(
    "grain-size", 0.0f, {0, 4}, "grain coarseness: cells of 1 + size pixels; −1 or less counts as 0");
inline constexpr Setting kSaturation =
    number_setting("grain-saturation", 0.3f, {0, 1}, "0 monochrome grain, 1 independent per channel",
                   {-kMaxColourFactor, kMaxColourFactor});
inline constexpr Setting kOff = boolean_setting("no-grain", false, "`true`: no grain");

inline constexpr std::array kSettings = {kIso, kSize, kSaturation, kOff};

// The record as shaders/grain.wgsl declares it.
struct GrainParams {
  float size = 0, saturation = 0, time = 0, iso = 0;
};
// The layout must match shaders/grain.wgsl: four floats, with iso at byte 12.
static_assert(sizeof(GrainParams) == 16 && offsetof(GrainParams, iso) == 12, "GrainParams layout");

bool enabled(const Params& p);
GrainParams grain_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::grain
