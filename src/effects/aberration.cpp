/*
 * Turns the aberration settings into its shader record and describes its one pass, which calls the
 * WGSL aberration function on the source texture in linear light.
 */
#include "effects/aberration.h"

#include "effects/record_math.h"
#include "shaders/shader_sources.h"

namespace vesko::aberration {

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0; }

AberrationParams aberration_params(const Params& p, const FrameInfo&) {
  AberrationParams r;
  // The amount becomes the record's offset: the default 0.3 gives 0.006.
  r.offset = p.num(kAmount) * 0.02f;
  return finite(r);
}

namespace {

constexpr PassRow kPasses[] = {function_pass("aberration", kFunction, record_of<aberration_params>())};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "aberration";
  f.library = &shaders::aberration_wgsl;
  f.record_type = "AberrationParams";
  f.reads_source = true;
  f.call = "aberration({src}, samp, f, {p})";
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "aberration";
  e.group = "Lens";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  e.linear_light = true;
  return e;
}();

}  // namespace vesko::aberration
