#pragma once
// One row per logical pass of the chain: the effect function it runs, the images it
// reads and renders, and how its uniform record is made. The plan, the mapping onto
// GPU passes, resource creation and the chain test all read this table.
#include <array>
#include <cstdint>
#include <string_view>

#include "params/params.h"
#include "passes/stages.h"
#include "renderer/frame_plan.h"
#include "renderer/uniforms.h"

namespace vesko {

// The images a pass names. `Current` is the full-size image so far and `Next` the
// working texture that is not current, which becomes current once rendered.
enum class Image { None, Current, Next, HalfA, HalfB, HalfC, Lut, Output };

// A record as written to the pass's uniform buffer: 4 or 12 floats.
struct PassRecord {
  std::array<float, 12> values{};
  uint32_t count = 0;  // 0: the pass has no record
};

struct PassInfo {
  std::string_view name;
  Stage stage;
  Image source;                 // Current, or the half-size image a blur step reads
  Image target;                 // Next, a half-size image, or Output
  std::array<Image, 2> inputs;  // further textures, in the order the effect takes them
  // The record for a frame; null when the pass has none. Render constants are fetched
  // only by the builders that need them, so a chain without them never parses them.
  PassRecord (*record)(const Params& params, const uniforms::FrameInfo& frame);
  bool per_frame;  // the record follows the frame counter
};

const PassInfo& pass_info(Pass pass);
inline std::string_view pass_name(Pass pass) { return pass_info(pass).name; }

// The record of `pass` for this frame (count 0 when it has none).
PassRecord pass_record(Pass pass, const Params& params, const uniforms::FrameInfo& frame);

// Size of the half-size images: half the frame, at least 1x1.
inline uint32_t half_size(uint32_t full) { return full / 2 > 1 ? full / 2 : 1; }

}  // namespace vesko
