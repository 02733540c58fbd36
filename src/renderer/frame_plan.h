#pragma once
// Which passes a frame runs: the rows of the pass table whose rule holds for the
// settings and the presence of a LUT, so every frame of a run takes the same chain.
// Kept apart from recording so the chain can be checked without a GPU.
#include <vector>

#include "effects/chain.h"
#include "params/params.h"

namespace vesko {

std::vector<Pass> plan_frame(const Params& params, bool has_lut);

}  // namespace vesko
