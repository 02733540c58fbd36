#pragma once
// Halation: the highlights scattered with a two-Gaussian point-spread function per
// channel, the core subtracted, and the warm ring added back.
#include <array>
#include <cstddef>

#include "effects/effect.h"
#include "effects/limits.h"
#include "params/params.h"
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

// The records as shaders/halation.wgsl declares them.
struct ThresholdParams {
  float low = 0, high = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(ThresholdParams) == 16 && offsetof(ThresholdParams, high) == 4,
              "ThresholdParams layout");

// The blur's record: the sigma of each channel in half-size texels and the two
// Gaussians of the point-spread function (scale, weight), from which the weights of
// each axis are made.
struct ScatterBlurParams {
  std::array<float, 3> sigma{};
  std::array<float, 2> psf0{}, psf1{};
};

struct CombineParams {
  float amount = 0, ring = 0;
  std::array<float, 2> _pad{};
};
static_assert(sizeof(CombineParams) == 16 && offsetof(CombineParams, ring) == 4, "CombineParams layout");

bool enabled(const Params& p);

ThresholdParams threshold_params(const Params& p, const FrameInfo& f);
ScatterBlurParams blur_params(const Params& p, const FrameInfo& f);
CombineParams combine_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kThreshold;
extern const EffectFunction kCombine;
extern const Effect kEffect;

}  // namespace vesko::halation
