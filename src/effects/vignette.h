/*
 * Declares the vignette settings, the 16-byte record the WGSL shader reads and the functions that
 * fill it.
 */
#pragma once
// Vignette: a cos² falloff towards the borders.
#include <array>
#include <cstddef>

#include "effects/effect.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::vignette {

inline constexpr Setting kAmount =
    number_setting("vignette-amount", 0.25f, {0, 1}, "strength (falloff angle); 0 or less turns it off");
inline constexpr Setting kSize = number_setting("vignette-size", 0.25f, {0, 1},
                                                "squashes the falloff vertically: aspect = 1 − size × 0.5");
inline constexpr Setting kOff = boolean_setting("no-vignette", false, "`true`: no vignette");

// The order here is the order of the rows in the settings table.
inline constexpr std::array kSettings = {kAmount, kSize, kOff};

// The record as shaders/vignette.wgsl declares it.
struct VignetteParams {
  // Two fields in use, padded to 16 bytes; the assertion keeps the size and aspect's offset
  // matching the shader.
  float angle = 0, aspect = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(VignetteParams) == 16 && offsetof(VignetteParams, aspect) == 4, "VignetteParams layout");

bool enabled(const Params& p);
VignetteParams vignette_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::vignette
