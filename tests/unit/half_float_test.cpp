#include "renderer/half_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/half_to_float.h"

namespace {

using vesko::float_to_half;
using vesko::half_to_float;

float from_bits(uint32_t u) {
  float x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

uint32_t to_bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

bool half_is_nan(uint16_t h) { return (h & 0x7c00u) == 0x7c00u && (h & 0x03ffu) != 0; }

struct Known {
  const char* what;
  float in;
  uint16_t out;
};

TEST(HalfFloat, KnownValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const Known cases[] = {
      {"+0", 0.0f, 0x0000},
      {"-0", -0.0f, 0x8000},
      {"1", 1.0f, 0x3c00},
      {"0.5", 0.5f, 0x3800},
      {"-2", -2.0f, 0xc000},
      {"largest finite", 65504.0f, 0x7bff},
      {"just below the overflow tie", 65519.99f, 0x7bff},
      {"overflow tie goes to infinity", 65520.0f, 0x7c00},
      {"negative overflow keeps sign", -1.0e6f, 0xfc00},
      {"+inf", inf, 0x7c00},
      {"-inf", -inf, 0xfc00},
      {"quiet NaN", std::numeric_limits<float>::quiet_NaN(), 0x7e00},
      {"negative NaN with payload", from_bits(0xffc12345u), 0xfe09},
      {"signalling NaN is quieted", from_bits(0x7f802000u), 0x7e01},
      {"smallest subnormal 2^-24", std::ldexp(1.0f, -24), 0x0001},
      {"2^-25 ties to even zero", std::ldexp(1.0f, -25), 0x0000},
      {"-2^-25 keeps sign", -std::ldexp(1.0f, -25), 0x8000},
      {"just above 2^-25", std::nextafter(std::ldexp(1.0f, -25), 1.0f), 0x0001},
      {"1.5 * 2^-24 ties to even 2", std::ldexp(1.5f, -24), 0x0002},
      {"5.96e-8", 5.96e-8f, 0x0001},
      {"6.1e-5 largest subnormal", 6.1e-5f, 0x03ff},
      {"1023.5 * 2^-24 rounds up to smallest normal", std::ldexp(1023.5f, -24), 0x0400},
      {"smallest normal 2^-14", std::ldexp(1.0f, -14), 0x0400},
      {"float subnormal", from_bits(0x00000001u), 0x0000},
      {"1 + 2^-11 ties to even", 1.0f + std::ldexp(1.0f, -11), 0x3c00},
      {"1 + 3 * 2^-11 ties to even", 1.0f + 3.0f * std::ldexp(1.0f, -11), 0x3c02},
      {"just above 1 + 2^-11", std::nextafter(1.0f + std::ldexp(1.0f, -11), 2.0f), 0x3c01},
  };
  for (const Known& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(float_to_half(c.in), c.out);
  }
}

// Inputs where a conversion could plausibly go wrong: each exponent with mantissas at and
// around every rounding boundary, every NaN payload shape, and pseudo-random patterns.
std::vector<float> comparison_inputs() {
  std::vector<float> v;
  const uint32_t low_bits[] = {0x0000, 0x0001, 0x0fff, 0x1000, 0x1001, 0x1fff};
  const uint32_t high_bits[] = {0x000000, 0x002000, 0x3fe000, 0x400000, 0x7fe000};
  for (uint32_t sign = 0; sign < 2; ++sign)
    for (uint32_t e = 0; e < 256; ++e)
      for (uint32_t hi : high_bits)
        for (uint32_t lo : low_bits) {
          // Subnormal halves round at a bit above 13: nudge around those boundaries too.
          for (uint32_t shift = 0; shift < 12; ++shift)
            v.push_back(from_bits(sign << 31 | e << 23 | ((hi | (lo << shift)) & 0x7fffffu)));
        }
  uint64_t s = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < 4'000'000; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    v.push_back(from_bits(static_cast<uint32_t>(s >> 16)));
  }
  return v;
}

// The half that float_to_half must give, worked out in double arithmetic: NaNs
// quieted with the top payload bits kept, else the value rounded to a multiple of the
// half spacing at its magnitude (ties to even), infinite above the largest half.
uint16_t reference_half(float x) {
  const uint32_t u = to_bits(x);
  const auto sign = static_cast<uint16_t>((u >> 16) & 0x8000u);
  if (std::isnan(x)) return static_cast<uint16_t>(sign | 0x7e00u | ((u & 0x7fffffu) >> 13));
  const double a = std::fabs(double(x));
  int e = 0;
  std::frexp(a, &e);  // a = m * 2^e with m in [0.5, 1)
  const double spacing = std::ldexp(1.0, std::max(e - 1, -14) - 10);
  const double rounded = std::nearbyint(a / spacing) * spacing;  // ties to even
  if (rounded > 65504.0) return static_cast<uint16_t>(sign | 0x7c00u);
  // Below 2^-14 a half counts units of 2^-24; above, exponent field and ten fraction bits.
  if (rounded < std::ldexp(1.0, -14)) return static_cast<uint16_t>(sign | uint32_t(rounded * 0x1p24));
  std::frexp(rounded, &e);
  const double fraction = std::ldexp(rounded, 1 - e) - 1.0;  // in [0, 1)
  return static_cast<uint16_t>(sign | uint32_t(e - 1 + 15) << 10 | uint32_t(fraction * 1024.0));
}

TEST(HalfFloat, MatchesRoundingInDoubleArithmetic) {
  const std::vector<float> in = comparison_inputs();
  size_t mismatches = 0;
  for (size_t i = 0; i < in.size() && mismatches < 10; ++i) {
    const uint16_t got = float_to_half(in[i]);
    const uint16_t want = reference_half(in[i]);
    if (got != want) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "input 0x" << to_bits(in[i]) << ": 0x" << got << ", want 0x" << want;
    }
  }
}

TEST(HalfFloat, EveryHalfSurvivesRoundTrip) {
  for (uint32_t h = 0; h <= 0xffff; ++h) {
    const auto half = static_cast<uint16_t>(h);
    const uint16_t back = float_to_half(half_to_float(half));
    if (half_is_nan(half)) {
      // NaNs come back quieted with sign and payload kept.
      ASSERT_TRUE(std::isnan(half_to_float(half))) << std::hex << h;
      ASSERT_EQ(back, half | 0x0200u) << std::hex << h;
    } else {
      ASSERT_EQ(back, half) << std::hex << h;
    }
  }
}

}  // namespace
