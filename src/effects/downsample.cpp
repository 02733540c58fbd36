#include "effects/downsample.h"

#include "shaders/shader_sources.h"

namespace vesko::downsample {

const EffectFunction kFunction{"blur_copy",     &shaders::gaussian_blur_wgsl, "", false, 0, false,
                               "blur_copy({c})"};

}  // namespace vesko::downsample
