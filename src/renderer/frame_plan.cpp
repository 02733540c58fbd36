/*
 * Filters the pass table in its own order: a pass that reads the LUT is dropped when there is
 * none, and a pass without a runs rule always runs.
 */
#include "renderer/frame_plan.h"

#include <algorithm>

namespace vesko {

std::vector<Pass> plan_frame(const Params& params, bool has_lut) {
  std::vector<Pass> plan;
  for (const PassInfo& pass : pass_table()) {
    const bool reads_lut =
        std::find(pass.inputs.begin(), pass.inputs.end(), ImageRole::Lut) != pass.inputs.end();
    if (reads_lut && !has_lut) continue;
    if (!pass.runs || pass.runs(params)) plan.push_back(&pass);
  }
  return plan;
}

}  // namespace vesko
