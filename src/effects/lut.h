#pragma once
// The 3D LUT: a trilinear lookup in the lattice the init message gives. It runs only
// with a LUT, has no settings and no record.
#include "effects/effect.h"

namespace vesko::lut {

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::lut
