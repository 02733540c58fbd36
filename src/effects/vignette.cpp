/*
 * Builds the vignette record from its two settings and describes its single pass, which runs in
 * linear light.
 */
#include "effects/vignette.h"

#include "effects/record_math.h"
#include "shaders/shader_sources.h"

namespace vesko::vignette {

namespace {
constexpr float kHalfPi = 1.5707964f;
}  // namespace

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0; }

VignetteParams vignette_params(const Params& p, const FrameInfo&) {
  VignetteParams r;
  // Amount 0..1 maps to an angle of 0..π/2; the default 0.25 gives about 0.393.
  r.angle = p.num(kAmount) * kHalfPi;
  // Size 0.25 gives aspect 0.875, and size 1 gives 0.5.
  r.aspect = p.num(kSize) * (-0.5f) + 1.0f;
  return finite(r);
}

namespace {

constexpr PassRow kPasses[] = {function_pass("vignette", kFunction, record_of<vignette_params>())};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "vignette";
  f.library = &shaders::vignette_wgsl;
  f.record_type = "VignetteParams";
  f.call = "vignette({c}, f, {p})";
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "vignette";
  e.group = "Lens";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  e.linear_light = true;
  return e;
}();

}  // namespace vesko::vignette
