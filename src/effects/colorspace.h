#pragma once
// The conversions into linear light and back. The chain runs them around the effects
// that work in linear light (Effect::linear_light), when one of those runs.
#include "effects/effect.h"

namespace vesko::colorspace {

// The record as shaders/colorspace.wgsl declares it.
struct ColorspaceParams {
  float direction = 0, _pad0 = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(ColorspaceParams) == 16, "ColorspaceParams layout");

ColorspaceParams to_linear_params(const Params& p = {}, const FrameInfo& f = {});
ColorspaceParams to_srgb_params(const Params& p = {}, const FrameInfo& f = {});

extern const EffectFunction kFunction;
// The two passes; the chain gives them their rule.
extern const PassRow kToLinear;
extern const PassRow kToSrgb;

}  // namespace vesko::colorspace
