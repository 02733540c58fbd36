#include "effects/chain.h"

#include <stdexcept>
#include <string>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/camera_shake.h"
#include "effects/color_wheels.h"
#include "effects/colorspace.h"
#include "effects/grade.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/lut.h"
#include "effects/output.h"
#include "effects/split_tone.h"
#include "effects/vignette.h"

namespace vesko {

const std::vector<const Effect*>& chain() {
  static const std::vector<const Effect*> kChain = {
      &lut::kEffect,        &grade::kEffect,        &halation::kEffect, &aberration::kEffect,
      &bloom::kEffect,      &grain::kEffect,        &vignette::kEffect, &color_wheels::kEffect,
      &split_tone::kEffect, &camera_shake::kEffect, &output::kEffect,
  };
  return kChain;
}

namespace {

bool runs(const Effect& effect, const Params& params) { return !effect.enabled || effect.enabled(params); }

// Whether an effect that works in linear light runs: the conversions into it and back
// run then.
bool linear_light_needed(const Params& params) {
  for (const Effect* effect : chain()) {
    if (effect->linear_light && runs(*effect, params)) return true;
  }
  return false;
}

PassInfo row_of(const PassRow& row, const Effect* effect) {
  // A call compiled for the record would keep the first frame's.
  if (row.per_frame && row.function && row.function->call_for) {
    throw std::logic_error(std::string(row.name) +
                           ": a record of every frame needs the function's plain call");
  }
  PassInfo info;
  static_cast<PassRow&>(info) = row;
  if (effect) {
    if (!info.runs) info.runs = effect->enabled;
    info.blur_weights = effect->blur_weights;
  } else {
    info.runs = linear_light_needed;
  }
  return info;
}

// The effects in chain order, with the conversion into linear light before the effects
// that work there and the one back after them. They stand together in the chain, so
// one pair of conversions, run when any of them runs, serves them all.
std::vector<PassInfo> make_pass_table() {
  std::vector<PassInfo> table;
  bool linear = false, converted = false;
  for (const Effect* effect : chain()) {
    if (effect->linear_light != linear) {
      if (converted) throw std::logic_error("the effects that work in linear light must stand together");
      table.push_back(row_of(linear ? colorspace::kToSrgb : colorspace::kToLinear, nullptr));
      converted = linear;
      linear = effect->linear_light;
    }
    for (const PassRow& row : effect->passes) table.push_back(row_of(row, effect));
  }
  if (linear) table.push_back(row_of(colorspace::kToSrgb, nullptr));
  return table;
}

}  // namespace

const std::vector<PassInfo>& pass_table() {
  static const std::vector<PassInfo> kPasses = make_pass_table();
  return kPasses;
}

}  // namespace vesko
