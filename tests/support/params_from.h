#pragma once
// Settings for tests, written as the JSON object a host would send.
#include <stdexcept>
#include <string>
#include <string_view>

#include "json/reader.h"
#include "params/params.h"

namespace vesko::testing {

inline Params params_from(std::string_view object_text) {
  json::Value value;
  std::string error;
  if (!json::parse(object_text, value, error) || !value.is_object()) {
    throw std::invalid_argument("bad test settings: " + error);
  }
  return Params(value.as_object());
}

// The effects that work in linear light switched off, as members to write into a
// settings object: halation, aberration, bloom, grain and vignette.
inline constexpr std::string_view kLinearEffectsOff =
    R"("no-halation": true, "no-aberration": true, "no-bloom": true, "no-grain": true, "no-vignette": true)";

// A settings object with every effect but the colour grade off, so the chain is the
// grade and the output pass (with a LUT, the LUT first), plus the members `more`.
inline std::string effects_off(std::string_view more = {}) {
  std::string text = "{" + std::string(kLinearEffectsOff) + R"(, "camera-shake-amount": 0)";
  if (!more.empty()) text += ", " + std::string(more);
  return text + "}";
}

}  // namespace vesko::testing
