#pragma once
// Bloom: a blurred copy of the whole image, tinted red, screen-blended over it.
#include <array>
#include <cstddef>

#include "effects/effect.h"
#include "effects/limits.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::bloom {

inline constexpr Setting kAmount =
    number_setting("bloom-amount", 0.25f, {0, 1}, "opacity of the bloom; 0 or less turns it off",
                   {-kMaxColourFactor, kMaxColourFactor});
inline constexpr Setting kRadius = number_setting("bloom-radius", 10.0f, {0, 40}, "blur radius of the bloom");
inline constexpr Setting kOff = boolean_setting("no-bloom", false, "`true`: no bloom");

inline constexpr std::array kSettings = {kAmount, kRadius, kOff};

// The blur's record: the Gaussian sigma in half-size texels, from which the weights of
// each axis are made.
struct BlurParams {
  float sigma = 0;
};

// The record as shaders/bloom.wgsl declares it.
struct BlendParams {
  float opacity = 0, _pad0 = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(BlendParams) == 16, "BlendParams layout");

bool enabled(const Params& p);

BlurParams blur_params(const Params& p, const FrameInfo& f);
BlendParams blend_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kBlend;
extern const Effect kEffect;

}  // namespace vesko::bloom
