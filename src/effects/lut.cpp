#include "effects/lut.h"

#include "shaders/shader_sources.h"

namespace vesko::lut {

const EffectFunction kFunction{"lut3d", &shaders::lut3d_wgsl, "", false, 1, true, "lut3d({c}, {t0}, samp)"};

}  // namespace vesko::lut
