/*
 * Numeric conversions of a Value, each rounding once from the stored number, and member lookup in
 * an object.
 */
#include "json/value.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace vesko::json {

float to_f32(double d) {
  // Infinities and NaN skip this branch and keep their value through the cast; a finite value past
  // FLT_MAX, such as 3.5e38, is above the boundary and gives infinity.
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
    // Half an ulp above FLT_MAX is the rounding boundary; FLT_MAX has an odd
    // significand, so the tie itself goes to infinity.
    const double boundary = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    const float magnitude = std::fabs(d) >= boundary ? std::numeric_limits<float>::infinity() : FLT_MAX;
    return d < 0 ? -magnitude : magnitude;
  }
  return static_cast<float>(d);
}

double Value::as_double() const {
  switch (kind()) {
    // Integers above 2^53 may round here, e.g. 2^64 - 1 becomes 2^64.
    case Kind::UInt: return static_cast<double>(as_u64());
    case Kind::Int: return static_cast<double>(as_i64());
    case Kind::Float: return as_f64();
    default: return 0;
  }
}

float Value::as_f32() const {
  switch (kind()) {
    // Converting straight from the integer rounds once; passing through as_double would round
    // twice.
    case Kind::UInt: return static_cast<float>(as_u64());
    case Kind::Int: return static_cast<float>(as_i64());
    case Kind::Float: return to_f32(as_f64());
    default: return 0;
  }
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& object = as_object();
  // The transparent comparator lets a string_view be looked up without building a std::string.
  auto it = object.find(key);
  return it == object.end() ? nullptr : &it->second;
}

}  // namespace vesko::json
