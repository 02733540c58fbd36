#pragma once
// Per-tap weights of a blur, computed once on the CPU. A blur's weights depend only on
// the tap and the record, never on the pixel, so the blur steps only sum.
#include <array>
#include <vector>

namespace vesko {

// The most taps a blur sums on each side. A blur sums 2 * ceil(3 * sigma) + 1 taps, and
// the sigmas follow user settings without an upper limit: a huge radius would stall the
// GPU for seconds per frame (or lose the device), so the record makers cap the sigmas
// (blur_cap.h) and the kernels hold at most this many taps each side.
inline constexpr int kMaxBlurRadius = 256;

// A blur step's weights: taps[i] is the weight of the taps at +i and -i, so the radius
// is taps.size() - 1. Per channel, or (per_channel false) the first channel's for all.
// With red_only, only red is blurred (with the first channel's weights), and green
// and blue come out 0.
struct BlurWeights {
  std::vector<std::array<float, 3>> taps;
  bool per_channel = false;
  bool red_only = false;
};

// The taps reach ceil(3 * sigma) each side, at most kMaxBlurRadius; zero and negative
// sigmas act as 0.001. Normalised: the taps sum to 1.
BlurWeights gaussian_weights(float sigma);

// A point-spread function of two Gaussians per channel: channel c sums the Gaussians
// of sigma[c] * scale, each times its weight, for the two (scale, weight) pairs. The
// taps reach the widest of them; each channel is normalised on its own.
BlurWeights two_gaussian_weights(const std::array<float, 3>& sigma, const std::array<float, 2>& first,
                                 const std::array<float, 2>& second);

}  // namespace vesko
