#pragma once
// Float to IEEE 754 binary16 conversion for uploading the LUT to an RGBA16Float
// texture. Round to nearest, ties to even; overflow gives signed infinity; NaN stays NaN
// (quieted, top payload bits kept). Plain integer code, so the bits never depend on
// the machine.
#include <cstdint>

namespace vesko {

// The same bits as x86's VCVTPS2PH with rounding mode 0.
uint16_t float_to_half(float x);

// The value clamped to the finite half range, -65504 to 65504, so that its conversion
// saturates instead of overflowing to an infinity. A NaN becomes 0.
float clamp_to_half_range(float x);

}  // namespace vesko
