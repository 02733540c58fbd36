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

  // A setting is read only through its row of the settings table, so every key the
  // filter reads is listed there (`vesko-gpu --settings`).
  // A JSON number of any kind as the nearest f32 (via f64); anything else gives the
  // row's default.
  float num(const Setting& s) const { return num(s.key, s.number); }
  // The JSON booleans only; anything else gives the row's default.
  bool flag(const Setting& s) const { return flag(s.key, s.boolean); }
  // A JSON string only; anything else gives the row's default.
  std::string text(const Setting& s) const { return text(s.key, s.text); }

  const json::Object& values() const { return values_; }

 private:
  float num(std::string_view name, float def) const;
  bool flag(std::string_view name, bool def) const;
  std::string text(std::string_view name, std::string_view def) const;

  json::Object values_;
};

}  // namespace vesko
