#pragma once
// Arithmetic the record makers share. Every formula of a record is written in the
// operation order the look is defined with, in f32 only (src/effects is built without
// contracting a product and a sum into one fused multiply-add, which would change the
// last bit of some records).

#include <array>
#include <cstring>
#include <string>

#include "params/params.h"
#include "params/setting.h"

namespace vesko {

// Record values are finite. An infinite setting (a JSON number beyond the f32 range)
// or a product that overflows would otherwise let a shader decide pixels by IEEE
// special cases instead of by the formula; the largest finite value of the same sign
// keeps every product with a colour in 0..1 finite. A NaN can only come from zero
// times an infinite setting (or from an infinite hue), where every finite setting
// gives zero, so it becomes 0. Finite values pass unchanged.
float finite(float v);

// Every field of a record made finite.
template <typename Record>
Record finite(Record record) {
  static_assert(sizeof(Record) % sizeof(float) == 0, "records hold floats only");
  std::array<float, sizeof(Record) / sizeof(float)> values;
  std::memcpy(values.data(), &record, sizeof record);
  for (float& v : values) v = finite(v);
  std::memcpy(static_cast<void*>(&record), values.data(), sizeof record);
  return record;
}

// A value made finite and held within `limits`.
float limited(float v, Range limits);
// A number setting held within the limits of its row.
inline float limited(const Params& p, const Setting& s) { return limited(p.num(s), s.limits); }

struct Rgb {
  float r, g, b;
};

// A fully saturated, full-value colour of a hue in degrees.
Rgb hue_to_rgb(float hue);

inline const char* wgsl_bool(bool b) { return b ? "true" : "false"; }

}  // namespace vesko
