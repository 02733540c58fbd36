#pragma once
// The plugin's parameters: `look`, `lut` and `frame-rate` of its own, then every row
// of the settings table in its order (read from the library's table JSON).
#include <string>
#include <vector>

#include "json/value.h"

namespace vesko::frei0r {

// How a parameter reaches the host: a frei0r double, bool or string.
enum class ParamKind { Number, Switch, Text };

struct Parameter {
  std::string name;  // the setting's key, as the host shows it
  ParamKind kind;
  std::string explanation;  // the table's meaning
  json::Value initial;      // the value before the host sets one
  bool setting;             // a key of the init message's "params" (else the plugin's own)
};

// Indices of the plugin's own parameters, ahead of the table's rows.
inline constexpr int kLookParam = 0;
inline constexpr int kLutParam = 1;
inline constexpr int kFrameRateParam = 2;

// Built once, on first use.
const std::vector<Parameter>& parameters();

}  // namespace vesko::frei0r
