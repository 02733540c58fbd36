// Compares the software float-to-half conversion with the F16C instruction on every one of
// the 2^32 float bit patterns, scalar and eight-wide. Run by scripts/check_half_conversion.sh.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "renderer/half_float.h"

// Exits with 2 when the CPU has no F16C, 1 on any mismatch and 0 when all inputs agree.
int main() {
  if (!vesko::has_hardware_half()) {
    std::printf("this CPU has no F16C: nothing to compare against\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  // 2^16 chunks of 2^16 patterns each cover all 2^32 float bit patterns.
  constexpr uint32_t kChunk = 1u << 16;
  std::vector<float> in(kChunk);
  std::vector<uint16_t> batch(kChunk);
  uint64_t mismatches = 0;
  // base is 64-bit so the loop can reach 2^32 and stop; a 32-bit counter would wrap and never end.
  for (uint64_t base = 0; base < (1ull << 32); base += kChunk) {
    for (uint32_t i = 0; i < kChunk; ++i) {
      const auto u = static_cast<uint32_t>(base + i);
      // memcpy gives the float the exact bit pattern, including every NaN and denormal pattern.
      std::memcpy(&in[i], &u, sizeof u);
    }
    vesko::floats_to_halves(in.data(), batch.data(), kChunk);
    for (uint32_t i = 0; i < kChunk; ++i) {
      const uint16_t sw = vesko::float_to_half_software(in[i]);
      const uint16_t hw = vesko::float_to_half_hardware(in[i]);
      // The hardware result is the reference, and both the scalar software path and the eight-wide
      // batch must match it.
      if (sw != hw || batch[i] != hw) {
        // Every mismatch is counted, but only the first 20 are printed.
        if (++mismatches <= 20)
          std::printf("mismatch at 0x%08x: software 0x%04x, hardware 0x%04x, batch 0x%04x\n",
                      static_cast<unsigned>(base + i), sw, hw, batch[i]);
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (mismatches != 0) {
    std::printf("%llu of 4294967296 inputs disagree (%.1f s)\n",
                static_cast<unsigned long long>(mismatches), seconds);
    return 1;
  }
  std::printf("all 4294967296 inputs agree (%.1f s)\n", seconds);
  return 0;
}
