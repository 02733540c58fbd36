#pragma once
// The output: the finished image clamped to 0..1 into the 8-bit output image, by the
// colour grade's function with the neutral record. It always runs, last.
#include "effects/effect.h"

namespace vesko::output {

extern const Effect kEffect;

}  // namespace vesko::output
