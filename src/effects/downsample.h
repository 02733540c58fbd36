#pragma once
// The downsampling copy into a half-size image: a filtered read of the source, with
// which the halation (from the whole image) and the bloom start.
#include "effects/effect.h"

namespace vesko::downsample {

extern const EffectFunction kFunction;

}  // namespace vesko::downsample
