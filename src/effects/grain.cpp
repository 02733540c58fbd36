#include "effects/grain.h"

#include "effects/record_math.h"
#include "shaders/shader_sources.h"

namespace vesko::grain {

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kIso) > 0; }

GrainParams grain_params(const Params& p, const FrameInfo& f) {
  float size = p.num(kSize);
  // The shader scales its lattice by 1 / (1 + size): -1 divides by zero and anything
  // below flips the lattice, so such sizes fall back to the default.
  if (size <= -1.0f) size = kSize.number;
  // The saturation scales the noise, which the shader adds to colours.
  GrainParams r;
  r.size = size;
  r.saturation = limited(p, kSaturation);
  r.time = static_cast<float>(f.frame_index);
  r.iso = p.num(kIso);
  return finite(r);
}

namespace {

constexpr PassRow kPasses[] = {function_pass("grain", kFunction, record_of<grain_params>()).every_frame()};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "grain";
  f.library = &shaders::grain_wgsl;
  f.record_type = "GrainParams";
  f.call = "grain({c}, f, {p})";
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "grain";
  e.group = "Film texture";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  e.linear_light = true;
  return e;
}();

}  // namespace vesko::grain
