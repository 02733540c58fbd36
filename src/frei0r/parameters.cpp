#include "frei0r/parameters.h"

#include <string>

#include "json/reader.h"
#include "vesko.h"

namespace vesko::frei0r {
namespace {

const std::string& text_of(const json::Value& row, std::string_view key) {
  static const std::string none;
  const json::Value* found = row.find(key);
  return found && found->is_string() ? found->as_string() : none;
}

std::vector<Parameter> read_table() {
  std::vector<Parameter> out = {
      {"look", ParamKind::Text, "a named look or a look JSON file, applied before the individual parameters",
       "", false},
      {"lut", ParamKind::Text, "a .cube file or Hald CLUT image applied first", "", false},
      {"frame-rate", ParamKind::Number,
       "frames per second of the host's time, for the grain and shake frame counter; 0 counts "
       "the frames from the first one",
       0.0, false},
  };
  json::Value table;
  std::string error;
  // The table is the library's own text; it always parses.
  if (!json::parse(vesko_settings_json(), table, error)) return out;
  const json::Value* rows = table.find("settings");
  if (!rows || !rows->is_array()) return out;
  for (const json::Value& row : rows->as_array()) {
    const std::string& type = text_of(row, "type");
    const ParamKind kind = type == "boolean"  ? ParamKind::Switch
                           : type == "string" ? ParamKind::Text
                                              : ParamKind::Number;
    const json::Value* initial = row.find("default");
    out.push_back(
        {text_of(row, "key"), kind, text_of(row, "meaning"), initial ? *initial : json::Value(), true});
  }
  return out;
}

}  // namespace

const std::vector<Parameter>& parameters() {
  static const std::vector<Parameter> list = read_table();
  return list;
}

}  // namespace vesko::frei0r
