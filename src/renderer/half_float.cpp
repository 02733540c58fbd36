#include "renderer/half_float.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cmath>
#include <cstring>

namespace vesko {
namespace {

uint32_t bits_of(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

float float_of(uint32_t u) {
  float x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// Drops the low `shift` bits of v, rounding to nearest with ties to even.
uint32_t round_shift(uint32_t v, unsigned shift) {
  const uint32_t half = 1u << (shift - 1);
  const uint32_t rem = v & ((1u << shift) - 1);
  uint32_t q = v >> shift;
  if (rem > half || (rem == half && (q & 1u))) ++q;
  return q;
}

// The functions below are compiled for F16C without the build enabling it globally, and
// are reached only after the run-time check. Clang's versions of the conversion
// intrinsics are macros built on compound literals, which -Wpedantic flags in C++.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wc99-extensions"
#endif
__attribute__((target("f16c"))) uint16_t hw_one(float x) {
  return static_cast<uint16_t>(_cvtss_sh(x, 0));
}

__attribute__((target("f16c,avx"))) void hw_many(const float* in, uint16_t* out, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), h);
  }
  for (; i < n; ++i) out[i] = static_cast<uint16_t>(_cvtss_sh(in[i], 0));
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace

uint16_t float_to_half_software(float x) {
  const uint32_t u = bits_of(x);
  const uint32_t sign = (u >> 16) & 0x8000u;
  const uint32_t a = u & 0x7fffffffu;
  const uint32_t mant = a & 0x007fffffu;

  if (a >= 0x7f800000u) {
    // Infinity, or NaN: quieted, keeping the top ten payload bits as F16C does.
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

bool has_hardware_half() {
  // CPUID leaf 1: F16C is ECX bit 29, AVX bit 28; OSXSAVE (bit 27) with XGETBV bits 1
  // and 2 says the system saves the AVX registers. Read directly rather than through
  // a compiler's feature query, which not every compiler accepts for "f16c".
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool f16c = (ecx >> 29) & 1u, avx = (ecx >> 28) & 1u, osxsave = (ecx >> 27) & 1u;
    if (!f16c || !avx || !osxsave) return false;
    uint32_t xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    return (xcr0_low & 0x6u) == 0x6u;
  }();
  return has;
}

uint16_t float_to_half_hardware(float x) { return hw_one(x); }

uint16_t float_to_half(float x) {
  return has_hardware_half() ? hw_one(x) : float_to_half_software(x);
}

void floats_to_halves(const float* in, uint16_t* out, size_t n) {
  if (has_hardware_half()) {
    hw_many(in, out, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) out[i] = float_to_half_software(in[i]);
}

float clamp_to_half_range(float x) {
  constexpr float kMaxHalf = 65504.0f;
  if (std::isnan(x)) return 0.0f;
  return x > kMaxHalf ? kMaxHalf : (x < -kMaxHalf ? -kMaxHalf : x);
}

float half_to_float(uint16_t h) {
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
