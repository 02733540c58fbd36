#pragma once
// The 3D LUT: a trilinear lookup in the 33-point lattice the init message gives. It runs
// only with a LUT, has no settings and no record.
#include "effects/effect.h"

namespace vesko::lut {

extern const EffectFunction kFunction;

}  // namespace vesko::lut
