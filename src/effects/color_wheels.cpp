/*
 * Turns the nine wheel values into one record for a single pass, and builds that pass's call from
 * the record so it carries a flag for whether any gamma exponent differs from 1. The pass runs
 * only while some wheel is off neutral.
 */
#include "effects/color_wheels.h"

#include <algorithm>

#include "effects/record_math.h"
#include "shaders/shader_sources.h"

namespace vesko::color_wheels {

bool enabled(const Params& p) {
  if (p.flag(kOff)) return false;
  for (const Setting& wheel : kWheels) {
    // != is true for NaN, which therefore counts as a change.
    if (p.num(wheel) != wheel.number) return true;
  }
  return false;
}

ColorWheelsParams color_wheels_params(const Params& p, const FrameInfo&) {
  ColorWheelsParams r;
  r.liftR = p.num(kLiftR);
  r.liftG = p.num(kLiftG);
  r.liftB = p.num(kLiftB);
  r.gammaR = p.num(kGammaR);
  r.gammaG = p.num(kGammaG);
  r.gammaB = p.num(kGammaB);
  r.gainR = p.num(kGainR);
  r.gainG = p.num(kGainG);
  r.gainB = p.num(kGainB);
  return finite(r);
}

namespace {

// Each exponent is 1 / max(gamma, 0.01) in f32, as the shader works it out.
std::string compiled_call(const ColorWheelsParams& r) {
  bool gamma = false;
  // Example: gamma 1 gives exponent 1, so neutral gammas give false; gamma 0.5 gives 2 and true; a
  // gamma at or below 0.01 uses exponent 100.
  for (float g : {r.gammaR, r.gammaG, r.gammaB}) gamma = gamma || 1.0f / std::max(g, 0.01f) != 1.0f;
  return std::string("color_wheels({c}, {p}, ") + wgsl_bool(gamma) + ")";
}

constexpr PassRow kPasses[] = {function_pass("color-wheels", kFunction, record_of<color_wheels_params>())};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "color_wheels";
  f.library = &shaders::color_wheels_wgsl;
  f.record_type = "ColorWheelsParams";
  // Since the call depends on the record, this pass must not be made every frame: the pass table
  // throws for that.
  f.call_for = call_for<ColorWheelsParams, compiled_call>;
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "color-wheels";
  e.group = "Toning";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  return e;
}();

}  // namespace vesko::color_wheels
