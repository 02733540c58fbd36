#pragma once
// Bloom: a blurred copy of the whole image, tinted red, screen-blended over it.
#include <array>
#include <cstddef>
#include <string>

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

// The blur's record: the Gaussian sigma in half-size texels, from which the renderer
// makes the weights of each axis.
struct BlurParams {
  float sigma = 0;
};

// The blend tints the blurred copy pure red whatever the settings: hue 0, tint 1. The
// tint multiplies green and blue by 0, so of the copy only red is ever seen.
inline constexpr float kTintHue = 0.0f;
inline constexpr float kTint = 1.0f;
inline constexpr bool kOverlayIsRedOnly = kTintHue == 0.0f && kTint >= 1.0f;

// The record as shaders/screen_blend.wgsl declares it.
struct BlendParams {
  float opacity = 0, hue = 0, tint = 0, _pad = 0;
};
static_assert(sizeof(BlendParams) == 16 && offsetof(BlendParams, tint) == 8, "BlendParams layout");

bool enabled(const Params& p);

BlurParams blur_params(const Params& p, const FrameInfo& f);
BlendParams blend_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kBlend;

}  // namespace vesko::bloom
