#pragma once
// The plugin's parameters: `look`, `lut`, `frame-rate` and `own-units` of its own, every
// row of the settings table in its order (read from the library's table JSON), then
// `in` and `frame`, the frame positions MLT fills in.
//
// frei0r gives every number as a double between 0 and 1, and hosts build their
// controls on that: a setting's 0..1 spans the table's range linearly (0 is the low
// end, 1 the high end; positions beyond carry on along the same line), so the default
// sits where it falls in the range. A host that can show the settings' own units
// (Kdenlive's effect description, a melt command line) sets `own-units` and gives the
// values themselves. The frame positions are taken as they come.
#include <string>
#include <vector>

#include "json/value.h"

namespace vesko::frei0r {

// How a parameter reaches the host: a frei0r double, bool or string.
enum class ParamKind { Number, Switch, Text };

struct Parameter {
  std::string name;  // the setting's key, as the host shows it
  ParamKind kind;
  std::string explanation;   // the table's meaning, with the span and default of a number
  json::Value initial;       // the default, in the setting's own units
  bool setting;              // a key of the init message's "params" (else the plugin's own)
  bool raw = false;          // a number the host gives as it is, not as a position in 0..1
  double low = 0, high = 1;  // a number's values at the positions 0 and 1

  // The value a host's number stands for: a position in 0..1, or with `own_units` the
  // value itself. Within kNearDefault of the default's position it is the default
  // exactly, as hosts round what they store. A raw parameter's number is its value.
  double value_of(double written, bool own_units) const;
  // What a host is shown for a value: its position, or with `own_units` the value.
  double shown(double value, bool own_units) const;
  double position_of(double value) const;
};

// Positions this close to the default's count as the default (a host that keeps six
// significant digits lands within 5e-7 of it).
inline constexpr double kNearDefault = 1e-6;

// Indices of the plugin's own parameters: four ahead of the table's rows, two after.
inline constexpr int kLookParam = 0;
inline constexpr int kLutParam = 1;
inline constexpr int kFrameRateParam = 2;
inline constexpr int kOwnUnitsParam = 3;
int in_param();
int frame_param();

// The highest frame rate `frame-rate` reaches at 1: 0..1 is frames per millisecond.
inline constexpr double kMaxFrameRate = 1000;

// Built once, on first use.
const std::vector<Parameter>& parameters();

}  // namespace vesko::frei0r
