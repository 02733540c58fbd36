#pragma once
// The uniform record each pass of the chain reads this frame.
#include <array>
#include <cstdint>

#include "params/params.h"
#include "renderer/frame_plan.h"
#include "renderer/uniforms.h"

namespace vesko {

struct PassRecord {
  std::array<float, 12> values{};
  uint32_t count = 0;  // floats to write; 0 when the pass's record never changes or it has none
};

// Render constants are fetched only by the passes that need them, so a chain without
// them never parses the built-in document.
PassRecord pass_record(Pass pass, const Params& params, const uniforms::FrameInfo& frame);

}  // namespace vesko
