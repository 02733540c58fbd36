#pragma once
// The init message: frame size, effect settings and the optional 3D LUT.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/params.h"

namespace vesko {

struct InitMessage {
  uint32_t width = 0;
  uint32_t height = 0;
  Params params;
  std::optional<std::vector<float>> lut;  // absent, or present (possibly empty)
  // The frame counter's value for the first frame ("first-frame", object form only), so
  // that a run over a later part of a clip renders the same grain and shake as one run
  // over the whole clip.
  uint32_t first_frame = 1;
};

// Parses the object or array form. On failure returns nothing and sets `error` to
// the description with its position, e.g. "missing field `width` at line 1 column 2".
std::optional<InitMessage> parse_init_message(std::string_view text, std::string& error);

}  // namespace vesko
