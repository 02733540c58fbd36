#pragma once
// Bounds the record writers hold settings within, shared by several effects.

namespace vesko {

// Every intermediate image is rgba16float, whose largest finite value is 65504; a
// larger result is stored as an infinity, which the next passes turn into NaN
// (inf - inf, inf x 0). A factor that scales colours on the way into such an image (an
// amount, an opacity, a mix weight far above 1) is held within this bound, so that
// with colours in 0..1 the pass and the passes after it (grain at most doubles its
// input) stay finite. At the bound the effect has long saturated to black or white,
// which is what the formula gives for any larger factor.
inline constexpr float kMaxColourFactor = 16384.0f;
// The bleach-bypass result goes through the sRGB-to-linear curve (a power of 2.4)
// before the next half-float image: 64 keeps it below about 20000 there.
inline constexpr float kMaxBleachBypass = 64.0f;

}  // namespace vesko
