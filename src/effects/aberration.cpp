#include "effects/aberration.h"

#include "effects/record_math.h"
#include "shaders/shader_sources.h"

namespace vesko::aberration {

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0; }

AberrationParams aberration_params(const Params& p, const FrameInfo&) {
  AberrationParams r;
  r.offset = p.num(kAmount) * 0.02f;
  return finite(r);
}

const EffectFunction kFunction{"aberration", &shaders::aberration_wgsl,        "AberrationParams", true, 0,
                               false,        "aberration({src}, samp, f, {p})"};

}  // namespace vesko::aberration
