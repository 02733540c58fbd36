#pragma once
// One row per logical pass of the chain, in chain order: when it runs, what it runs
// (an effect function, or one axis of a blur), the images it reads and renders, and how
// its record is made. The
// rules, records and functions belong to the effect modules of src/effects; the table
// only orders them and routes the images between them. The plan, the mapping onto GPU
// passes, resource creation, recording and the chain test all read it.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "effects/effect.h"
#include "effects/records.h"
#include "params/params.h"

namespace vesko {

// The images a pass names. `Current` is the full-size image so far and `Next` the
// working texture that is not current, which becomes current once rendered.
enum class ImageRole { None, Current, Next, HalfA, HalfB, HalfC, Lut, Output };

// How a pass's record is made for a frame, and its size in bytes (0: no record).
struct RecordMaker {
  EffectRecord (*make)(const Params& params, const FrameInfo& frame) = nullptr;
  uint32_t size = 0;
};

struct PassInfo {
  std::string_view name;
  // Whether a run with these settings runs the pass (null: always); decided once per
  // run, so every frame takes the same chain. A pass that reads the LUT runs only
  // with one.
  bool (*enabled)(const Params& params);
  // What the pass runs: an effect function in a fragment pass, or (null) one axis of a
  // blur as a compute step, whose weights the renderer makes from the pass's record.
  const EffectFunction* function;
  Axis blur_axis;
  ImageRole source;                 // Current, or the half-size image a blur step reads
  ImageRole target;                 // Next, a half-size image, or Output
  std::array<ImageRole, 2> inputs;  // further textures, in the order the effect takes them
  // Render constants are fetched only by the makers that need them, so a chain
  // without them never parses them.
  RecordMaker record;
  bool per_frame;  // the record follows the frame counter
};

// A logical pass: a row of the table.
using Pass = const PassInfo*;

inline bool is_blur(const PassInfo& pass) { return pass.function == nullptr; }

// Every row, in chain order.
const std::vector<PassInfo>& pass_table();

// The record of `pass` for this frame (none when it has none).
inline EffectRecord pass_record(Pass pass, const Params& params, const FrameInfo& frame) {
  return pass->record.make ? pass->record.make(params, frame) : EffectRecord{};
}

// The effect function of that name (its WGSL name), as the table's passes use it.
const EffectFunction& effect(std::string_view name);

}  // namespace vesko
