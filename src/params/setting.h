#pragma once
// One row of the settings table: a key of the init message's "params", the JSON type
// the filter acts on, its default, and what a user interface needs to offer it.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

enum class SettingType { Number, Boolean, String };

struct Range {
  float low, high;
};

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();
inline constexpr Range kNoLimits{-kUnbounded, kUnbounded};

struct Setting {
  std::string_view key;
  SettingType type;
  float number = 0;            // the default of a number
  bool boolean = false;        // the default of a boolean
  std::string_view text = {};  // the default of a string
  // A sensible slider range; any number is accepted. frei0r hosts, whose numbers are
  // all 0..1, reach it linearly (0 the low end, 1 the high end), and they save those
  // positions in projects: a change of range changes how saved projects look.
  Range range = {0, 0};
  Range limits = kNoLimits;  // what the record writer clamps a number to
  std::string_view meaning = {};
  // The values a string setting knows (any other acts as its default); null otherwise.
  std::vector<std::string> (*choices)() = nullptr;
};

constexpr Setting number_setting(std::string_view key, float def, Range range, std::string_view meaning,
                                 Range limits = kNoLimits) {
  return {key, SettingType::Number, def, false, {}, range, limits, meaning, nullptr};
}

constexpr Setting boolean_setting(std::string_view key, bool def, std::string_view meaning) {
  return {key, SettingType::Boolean, 0, def, {}, {0, 0}, kNoLimits, meaning, nullptr};
}

constexpr Setting string_setting(std::string_view key, std::string_view def,
                                 std::vector<std::string> (*choices)(), std::string_view meaning) {
  return {key, SettingType::String, 0, false, def, {0, 0}, kNoLimits, meaning, choices};
}

}  // namespace vesko
