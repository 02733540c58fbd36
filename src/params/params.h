#pragma once
// The map of effect settings from the init message, and the rules every other
// module uses to read a setting.
#include <string>
#include <string_view>

#include "json/value.h"

namespace vesko {

class Params {
 public:
  Params() = default;
  explicit Params(json::Object values) : values_(std::move(values)) {}

  // A JSON number of any kind as the nearest f32 (via f64); anything else gives `def`.
  float num(std::string_view name, float def) const;
  // The JSON booleans only; anything else gives `def`.
  bool flag(std::string_view name, bool def) const;
  // A JSON string only; anything else gives `def`.
  std::string text(std::string_view name, std::string_view def) const;

  bool bloom_enabled() const;
  bool grain_enabled() const;
  bool halation_enabled() const;
  bool vignette_enabled() const;
  bool aberration_enabled() const;

  const json::Object& values() const { return values_; }

 private:
  json::Object values_;
};

}  // namespace vesko
