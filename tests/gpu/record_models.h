#pragma once
// The CPU model of the record makers: every pass's record from the settings, the render
// constants and the frame, written from the formulas of the look on their own, so that a
// field a maker of src/effects gets wrong shows where the models run (the chain test and
// the rows "from settings" of the shader model test) instead of passing to the shader
// and to its model alike. Ordinary settings only: the limits and the finite records of
// extreme ones are the unit tests' (effect_records_test.cpp).
#include <string_view>

#include "effects/effect.h"
#include "params/params.h"

namespace vesko::model {

// The record of the pass of that name (as the pass table names it); none for a pass
// without one. Throws for a name it does not know.
EffectRecord record(std::string_view pass, const Params& params, const FrameInfo& frame);

}  // namespace vesko::model
