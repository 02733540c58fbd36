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
  r.angle = p.num(kAmount) * kHalfPi;
  r.aspect = p.num(kSize) * (-0.5f) + 1.0f;
  return finite(r);
}

const EffectFunction kFunction{"vignette", &shaders::vignette_wgsl, "VignetteParams", false, 0,
                               false,      "vignette({c}, f, {p})"};

}  // namespace vesko::vignette
