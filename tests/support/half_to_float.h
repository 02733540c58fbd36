#pragma once
// The widening of an IEEE 754 binary16 value to a float, exact (every half is a float),
// for the tests that read half floats back or model their storage. Signalling NaNs are
// passed through as such.
#include <cstdint>
#include <cstring>

namespace vesko {

inline float half_to_float(uint16_t h) {
  auto float_of = [](uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
  };
  const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
  const uint32_t exp = (h >> 10) & 0x1fu;
  uint32_t mant = h & 0x03ffu;
  if (exp == 0x1f) return float_of(sign | 0x7f800000u | (mant << 13));
  if (exp != 0) return float_of(sign | ((exp + 112) << 23) | (mant << 13));
  if (mant == 0) return float_of(sign);
  // Subnormal: normalise so the leading one becomes the implicit bit.
  uint32_t e = 113;  // exponent field for 2^-14 before normalising
  while ((mant & 0x0400u) == 0) {
    mant <<= 1;
    --e;
  }
  return float_of(sign | (e << 23) | ((mant & 0x03ffu) << 13));
}

}  // namespace vesko
