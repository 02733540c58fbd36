#include "renderer/frame_plan.h"

namespace vesko {

std::vector<Pass> plan_frame(const Params& params, bool has_lut) {
  std::vector<Pass> plan;
  for (const PassInfo& pass : pass_table()) {
    if (pass.runs(params, has_lut)) plan.push_back(&pass);
  }
  return plan;
}

}  // namespace vesko
