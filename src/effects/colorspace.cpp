#include "effects/colorspace.h"

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/records.h"
#include "effects/vignette.h"
#include "shaders/shader_sources.h"

namespace vesko::colorspace {

ColorspaceParams to_linear_params(const Params&, const FrameInfo&) { return {}; }

ColorspaceParams to_srgb_params(const Params&, const FrameInfo&) {
  ColorspaceParams r;
  r.direction = 1.0f;
  return r;
}

bool needed(const Params& p) {
  return halation::enabled(p) || aberration::enabled(p) || bloom::enabled(p) || grain::enabled(p) ||
         vignette::enabled(p);
}

namespace {

std::string call_for(const ColorspaceParams& record) {
  return record.direction > 0.5f ? "vec4f(linear_to_srgb({c}.rgb), {c}.a)"
                                 : "vec4f(srgb_to_linear({c}.rgb), {c}.a)";
}

}  // namespace

const EffectFunction kFunction{"colorspace",
                               &shaders::colorspace_wgsl,
                               "ColorspaceParams",
                               false,
                               0,
                               false,
                               "colorspace({c}, {p})",
                               fixed_call<ColorspaceParams, call_for>};

}  // namespace vesko::colorspace
