#pragma once
// Chromatic aberration: red and blue scaled radially against green.
#include <array>
#include <cstddef>

#include "effects/effect.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::aberration {

inline constexpr Setting kAmount =
    number_setting("aberration", 0.3f, {0, 2}, "radial offset (× 0.02); 0 or less turns it off");
inline constexpr Setting kOff = boolean_setting("no-aberration", false, "`true`: no aberration");

inline constexpr std::array kSettings = {kAmount, kOff};

// The record as shaders/aberration.wgsl declares it.
struct AberrationParams {
  float offset = 0, _pad1 = 0, _pad2 = 0, _pad3 = 0;
};
static_assert(sizeof(AberrationParams) == 16, "AberrationParams layout");

bool enabled(const Params& p);
AberrationParams aberration_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::aberration
