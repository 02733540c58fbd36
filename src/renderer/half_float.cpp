#include "renderer/half_float.h"

#include <cmath>
#include <cstring>

namespace vesko {
namespace {

uint32_t bits_of(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Drops the low `shift` bits of v, rounding to nearest with ties to even.
uint32_t round_shift(uint32_t v, unsigned shift) {
  const uint32_t half = 1u << (shift - 1);
  const uint32_t rem = v & ((1u << shift) - 1);
  uint32_t q = v >> shift;
  if (rem > half || (rem == half && (q & 1u))) ++q;
  return q;
}

}  // namespace

uint16_t float_to_half(float x) {
  const uint32_t u = bits_of(x);
  const uint32_t sign = (u >> 16) & 0x8000u;
  const uint32_t a = u & 0x7fffffffu;
  const uint32_t mant = a & 0x007fffffu;

  if (a >= 0x7f800000u) {
    // Infinity, or NaN: quieted, keeping the top ten payload bits (as x86 F16C does).
    if (a == 0x7f800000u) return static_cast<uint16_t>(sign | 0x7c00u);
    return static_cast<uint16_t>(sign | 0x7c00u | 0x0200u | (mant >> 13));
  }
  if (a >= 0x38800000u) {
    // Normal half range (|x| >= 2^-14): rebias the exponent (127 -> 15), round off 13
    // bits. A carry may run into the exponent, up to infinity, which is the right result.
    const uint32_t h = round_shift(a - 0x38000000u, 13);
    return static_cast<uint16_t>(sign | (h < 0x7c00u ? h : 0x7c00u));
  }
  // Subnormal half or zero: the result counts units of 2^-24. With the implicit bit, the
  // value is (mant | 2^23) * 2^(e - 150), i.e. that mantissa shifted right by 126 - e.
  const uint32_t e = a >> 23;
  if (e < 102) return static_cast<uint16_t>(sign);  // below 2^-25: rounds to zero
  const uint32_t h = round_shift(mant | 0x00800000u, 126 - e);
  return static_cast<uint16_t>(sign | h);  // may round up to 0x0400, the smallest normal
}

float clamp_to_half_range(float x) {
  constexpr float kMaxHalf = 65504.0f;
  if (std::isnan(x)) return 0.0f;
  return x > kMaxHalf ? kMaxHalf : (x < -kMaxHalf ? -kMaxHalf : x);
}

}  // namespace vesko
