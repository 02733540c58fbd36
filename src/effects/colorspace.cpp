/*
 * Makes the two conversion passes from one shader function. The record holds only a direction: 0
 * converts into linear light (the default record) and 1 converts back to sRGB.
 */
#include "effects/colorspace.h"

#include "shaders/shader_sources.h"

namespace vesko::colorspace {

ColorspaceParams to_linear_params(const Params&, const FrameInfo&) { return {}; }

ColorspaceParams to_srgb_params(const Params&, const FrameInfo&) {
  ColorspaceParams r;
  r.direction = 1.0f;
  return r;
}

namespace {

std::string compiled_call(const ColorspaceParams& record) {
  // Deciding the direction here, with 0.5 between the two values the makers give, leaves the
  // shader with no branch.
  return record.direction > 0.5f ? "vec4f(linear_to_srgb({c}.rgb), {c}.a)"
                                 : "vec4f(srgb_to_linear({c}.rgb), {c}.a)";
}

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "colorspace";
  f.library = &shaders::colorspace_wgsl;
  f.record_type = "ColorspaceParams";
  f.call_for = call_for<ColorspaceParams, compiled_call>;
  return f;
}();

const PassRow kToLinear = function_pass("to-linear", kFunction, record_of<to_linear_params>());
const PassRow kToSrgb = function_pass("to-srgb", kFunction, record_of<to_srgb_params>());

}  // namespace vesko::colorspace
