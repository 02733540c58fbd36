#include "effects/downsample.h"

#include "shaders/shader_sources.h"

namespace vesko::downsample {

const EffectFunction kFunction{"downsample", &shaders::downsample_wgsl, "", false, 0,
                               false,        "downsample({c})"};

}  // namespace vesko::downsample
