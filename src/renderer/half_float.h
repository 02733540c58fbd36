#pragma once
// Float to IEEE 754 binary16 conversion for uploading frames to RGBA16Float textures.
// Round to nearest, ties to even; overflow gives signed infinity; NaN stays NaN (quieted,
// top payload bits kept). The software and the F16C paths give identical bits for every
// input, so results never depend on the machine.
#include <cstddef>
#include <cstdint>

namespace vesko {

// Uses F16C when the CPU has it, else the software path.
uint16_t float_to_half(float x);

// Pure integer implementation; matches VCVTPS2PH with rounding mode 0 bit for bit.
uint16_t float_to_half_software(float x);

// True when the CPU can run float_to_half_hardware (F16C and AVX, checked once).
bool has_hardware_half();

// The F16C instruction itself. Only call when has_hardware_half() is true.
uint16_t float_to_half_hardware(float x);

// out[i] = float_to_half(in[i]) for i < n, eight at a time on F16C.
void floats_to_halves(const float* in, uint16_t* out, size_t n);

// The value clamped to the finite half range, -65504 to 65504, so that its conversion
// saturates instead of overflowing to an infinity. A NaN becomes 0.
float clamp_to_half_range(float x);

// Exact widening (every half is a float). Signalling NaNs are passed through as such.
float half_to_float(uint16_t h);

}  // namespace vesko
