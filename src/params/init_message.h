#pragma once
// The init message: frame size, effect settings and the optional 3D LUT.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/params.h"
#include "params/pixel_format.h"

namespace vesko {

// The LUT's lattice: points along each axis ("lut-size"), and the size without the key.
inline constexpr uint32_t kMinLutSize = 2;
inline constexpr uint32_t kMaxLutSize = 64;
inline constexpr uint32_t kDefaultLutSize = 33;

struct InitMessage {
  uint32_t width = 0;
  uint32_t height = 0;
  Params params;
  std::optional<std::vector<float>> lut;  // absent, or present (possibly empty)
  // The lattice of `lut` ("lut-size", object form only): a table of lut_size^3 RGB
  // triples, so that a table keeps its own lattice instead of being resampled.
  uint32_t lut_size = kDefaultLutSize;
  // The frame counter's value for the first frame ("first-frame", object form only), so
  // that a run over a later part of a clip renders the same grain and shake as one run
  // over the whole clip.
  uint32_t first_frame = 1;
  // The frames' layout ("pixel-format", object form only).
  PixelFormat pixel_format = PixelFormat::Rgba;
};

// Parses the object or array form. On failure returns nothing and sets `error` to
// the description with its position, e.g. "missing field `width` at line 1 column 2".
std::optional<InitMessage> parse_init_message(std::string_view text, std::string& error);

}  // namespace vesko
