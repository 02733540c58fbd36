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

}  // namespace vesko::testing
