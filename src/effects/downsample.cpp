/*
 * Declares the downsample effect function: a plain call on the colour so far, with no record and
 * no further textures.
 */
#include "effects/downsample.h"

#include "shaders/shader_sources.h"

namespace vesko::downsample {

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "downsample";
  f.library = &shaders::downsample_wgsl;
  f.call = "downsample({c})";
  return f;
}();

}  // namespace vesko::downsample
