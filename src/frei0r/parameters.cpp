/*
 * Builds the plugin's parameter list once. It holds four entries of its own, then one entry per
 * row of the library's settings table JSON, then two raw frame-position numbers. A number moves
 * between a host's 0..1 position and the setting's own range along a straight line. It becomes the
 * exact default when its position lands within kNearDefault of the default's position. in_param
 * and frame_param count back from the end of the list, so `in` and `frame` must stay the last two
 * entries.
 */
#include "frei0r/parameters.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "json/reader.h"
#include "vesko.h"

namespace vesko::frei0r {
namespace {

// A missing key or a non-string value yields a reference to a static empty string, so callers can
// keep the reference without a temporary dying under it.
const std::string& text_of(const json::Value& row, std::string_view key) {
  static const std::string none;
  const json::Value* found = row.find(key);
  return found && found->is_string() ? found->as_string() : none;
}

// %.6g keeps six significant digits: 1000 prints "1000" and 0.025 prints "0.025". 32 bytes hold
// any such form.
std::string short_number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The meaning, then where 0..1 lands, for a host whose control shows only 0..1.
Parameter number(std::string name, std::string meaning, double initial, double low, double high,
                 bool setting) {
  // For frame-rate (low 0, high kMaxFrameRate 1000, default 0) the explanation ends "0 to 1 is 0
  // to 1000, default 0 at 0".
  Parameter p{std::move(name), ParamKind::Number, {}, initial, setting, false, low, high};
  p.explanation = meaning + "; 0 to 1 is " + short_number(low) + " to " + short_number(high) + ", default " +
                  short_number(initial) + " at " + short_number(p.position_of(initial));
  return p;
}

Parameter raw_number(std::string name, std::string explanation) {
  // raw is true and low/high keep 0 and 1, so value_of and shown pass the host's number through
  // unchanged.
  return {std::move(name), ParamKind::Number, std::move(explanation), 0.0, false, true};
}

std::vector<Parameter> read_table() {
  // The first four entries must stay in this order, since kLookParam..kOwnUnitsParam index them as
  // 0..3.
  std::vector<Parameter> out = {
      {"look", ParamKind::Text,
       "a named look or a look JSON file: its settings apply under the ones set here, its LUT "
       "when `lut` is empty",
       "", false},
      {"lut", ParamKind::Text, "a .cube file or Hald CLUT image applied first", "", false},
      number("frame-rate",
             "frames per second of the host's time, for the grain and shake frame counter (0.025 is 25 "
             "fps); 0 counts the frames from the first one",
             0.0, 0.0, kMaxFrameRate, false),
      {"own-units", ParamKind::Switch,
       "true: every number is given in the setting's own units (frame-rate in frames per second), "
       "not as a position in 0..1",
       false, false},
  };
  json::Value table;
  std::string error;
  // The table is the library's own text; it always parses.
  if (json::parse(vesko_settings_json(), table, error)) {
    const json::Value* rows = table.find("settings");
    // A missing or non-array "settings" iterates an empty array instead.
    for (const json::Value& row : rows && rows->is_array() ? rows->as_array() : json::Array{}) {
      const std::string& type = text_of(row, "type");
      const json::Value* initial = row.find("default");
      // A row without "default" gets a null Value.
      const json::Value def = initial ? *initial : json::Value();
      if (type == "number") {
        // range[0] becomes the position-0 value and range[1] the position-1 value.
        const json::Array& range = row.find("range")->as_array();
        out.push_back(number(text_of(row, "key"), text_of(row, "meaning"), def.as_double(),
                             range[0].as_double(), range[1].as_double(), true));
      } else {
        // Any type other than "number" or "boolean" is handed to the host as a string.
        const ParamKind kind = type == "boolean" ? ParamKind::Switch : ParamKind::Text;
        out.push_back({text_of(row, "key"), kind, text_of(row, "meaning"), def, true});
      }
    }
  }
  // These two must be appended last: in_param and frame_param are size-2 and size-1.
  out.push_back(raw_number("in",
                           "MLT fills it in by itself: the filter's in point, in frames, which the "
                           "frame counter adds"));
  out.push_back(raw_number("frame",
                           "the frame's number, counted from 1 at the filter's in point, when the host "
                           "gives it (MLT: the keyframes 0=1;1000000000=1000000001); 0 lets the "
                           "host's time and frame-rate give it"));
  return out;
}

}  // namespace

// Example with low 0, high 1000, default 0: written 0.5 gives 0 + 0.5 * 1000 = 500. Written
// 0.0000004 is within 1e-6 of position 0, so it gives exactly 0. With own_units, written 25 has
// position 0.025, so 25 comes back as it is.
double Parameter::value_of(double written, bool own_units) const {
  if (raw) return written;
  const double def = initial.as_double();
  const double position = own_units ? position_of(written) : written;
  if (std::fabs(position - position_of(def)) <= kNearDefault) return def;
  return own_units ? written : low + position * (high - low);
}

double Parameter::shown(double value, bool own_units) const {
  return raw || own_units ? value : position_of(value);
}

// Values outside low..high give positions below 0 or above 1 on the same line.
double Parameter::position_of(double value) const { return (value - low) / (high - low); }

int in_param() { return static_cast<int>(parameters().size()) - 2; }
int frame_param() { return static_cast<int>(parameters().size()) - 1; }

const std::vector<Parameter>& parameters() {
  // A function-local static, so read_table runs once, on the first call, even if several threads
  // call together.
  static const std::vector<Parameter> list = read_table();
  return list;
}

}  // namespace vesko::frei0r
