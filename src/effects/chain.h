#pragma once
// The chain: the effects in the order they run, the one list that names them all, and
// what is derived from it: the pass table (each effect's passes in chain order, with the
// conversions into linear light and back around the effects that work there).
#include <vector>

#include "effects/effect.h"

namespace vesko {

// Every effect, in chain order.
const std::vector<const Effect*>& chain();

// A row of the pass table: an effect's pass with the rule it runs by and the weights of
// its effect's blur.
struct PassInfo : PassRow {
  BlurWeights (*blur_weights)(const EffectRecord& record) = nullptr;
};

// A logical pass: a row of the table.
using Pass = const PassInfo*;

inline bool is_blur(const PassInfo& pass) { return pass.function == nullptr; }

// Every row, in chain order. `runs` is set where the row runs by a rule (null: always);
// a row that reads the LUT runs only with one.
const std::vector<PassInfo>& pass_table();

// The record of `pass` for this frame (none when it has none).
inline EffectRecord pass_record(Pass pass, const Params& params, const FrameInfo& frame) {
  return pass->record.make ? pass->record.make(params, frame) : EffectRecord{};
}

}  // namespace vesko
