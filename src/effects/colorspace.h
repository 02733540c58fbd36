#pragma once
// The conversions into linear light and back, around the effects that work there.
#include <string>

#include "effects/effect.h"
#include "params/params.h"

namespace vesko::colorspace {

// The record as shaders/colorspace.wgsl declares it.
struct ColorspaceParams {
  float direction = 0, _pad0 = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(ColorspaceParams) == 16, "ColorspaceParams layout");

ColorspaceParams to_linear_params(const Params& p = {}, const FrameInfo& f = {});
ColorspaceParams to_srgb_params(const Params& p = {}, const FrameInfo& f = {});

// Whether any effect that works in linear light runs.
bool needed(const Params& p);

extern const EffectFunction kFunction;

}  // namespace vesko::colorspace
