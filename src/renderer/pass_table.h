#pragma once
// One row per logical pass of the chain, in chain order: when it runs, the effect
// function it runs, the images it reads and renders, and how its uniform record is
// made. The plan, the mapping onto GPU passes, resource creation, recording and the
// chain test all read this table.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "params/params.h"
#include "passes/stages.h"
#include "renderer/uniforms.h"

namespace vesko {

// The images a pass names. `Current` is the full-size image so far and `Next` the
// working texture that is not current, which becomes current once rendered.
enum class Image { None, Current, Next, HalfA, HalfB, HalfC, Lut, Output };

// A record as written to the pass's uniform buffer: one of the records of uniforms.h,
// as its floats.
struct PassRecord {
  std::array<float, 12> values{};
  uint32_t count = 0;  // 0: the pass has no record

  // The record as the type it was made from.
  template <typename Record>
  Record as() const {
    static_assert(sizeof(Record) <= sizeof values, "records are at most 48 bytes");
    static_assert(std::is_trivially_copyable_v<Record>, "records are plain floats");
    Record r;
    std::memcpy(static_cast<void*>(&r), values.data(), sizeof r);
    return r;
  }
};

// How a pass's record is made for a frame, and its size in bytes (0: no record).
struct RecordMaker {
  PassRecord (*make)(const Params& params, const uniforms::FrameInfo& frame) = nullptr;
  uint32_t size = 0;
};

struct PassInfo {
  std::string_view name;
  // Whether a run with these settings and LUT runs the pass; decided once per run, so
  // every frame takes the same chain.
  bool (*runs)(const Params& params, bool has_lut);
  const StageShader* shader;
  Image source;                 // Current, or the half-size image a blur step reads
  Image target;                 // Next, a half-size image, or Output
  std::array<Image, 2> inputs;  // further textures, in the order the effect takes them
  // Render constants are fetched only by the makers that need them, so a chain
  // without them never parses them.
  RecordMaker record;
  bool per_frame;  // the record follows the frame counter
};

using uniforms::half_size;

// A logical pass: a row of the table.
using Pass = const PassInfo*;

// Every row, in chain order.
const std::vector<PassInfo>& pass_table();
inline std::string_view pass_name(Pass pass) { return pass->name; }

// The record of `pass` for this frame (count 0 when it has none).
inline PassRecord pass_record(Pass pass, const Params& params, const uniforms::FrameInfo& frame) {
  return pass->record.make ? pass->record.make(params, frame) : PassRecord{};
}

// The effect function of that name (its WGSL name), as the table's passes use it.
const StageShader& effect(std::string_view name);

}  // namespace vesko
