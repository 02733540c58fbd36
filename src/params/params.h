#pragma once
// The map of effect settings from the init message, and the rules every other
// module uses to read a setting.
#include <string>
#include <string_view>

#include "json/value.h"
#include "params/setting.h"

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

  // The same for a row of the settings table, with the row's default.
  float num(const Setting& s) const { return num(s.key, s.number); }
  bool flag(const Setting& s) const { return flag(s.key, s.boolean); }
  std::string text(const Setting& s) const { return text(s.key, s.text); }

  const json::Object& values() const { return values_; }

 private:
  json::Object values_;
};

}  // namespace vesko
