#include "effects/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/camera_shake.h"
#include "effects/color_wheels.h"
#include "effects/grade.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/split_tone.h"
#include "effects/vignette.h"
#include "json/writer.h"

namespace vesko {
namespace {

using json::quoted;

template <size_t N>
EffectSettings effect(std::string_view name, std::string_view group, const Setting& off,
                      const std::array<Setting, N>& rows) {
  return {name, group, &off, rows.data(), N};
}

// The shortest decimal that reads back as the same f32; null for an unbounded end.
std::string number(float v) {
  if (std::isinf(v)) return "null";
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

std::string pair(Range r) { return "[" + number(r.low) + ", " + number(r.high) + "]"; }

std::string row_json(const Setting& s, const EffectSettings& effect) {
  std::string out = "{\"key\": " + quoted(s.key) + ", \"type\": ";
  switch (s.type) {
    case SettingType::Number:
      out += "\"number\", \"default\": " + number(s.number) + ", \"range\": " + pair(s.range);
      out += ", \"frei0r\": " + pair(s.range);
      if (s.limits.low != kNoLimits.low || s.limits.high != kNoLimits.high) {
        out += ", \"limits\": " + pair(s.limits);
      }
      break;
    case SettingType::Boolean:
      out += std::string("\"boolean\", \"default\": ") + (s.boolean ? "true" : "false");
      break;
    case SettingType::String:
      out += "\"string\", \"default\": " + quoted(s.text);
      if (s.choices) {
        out += ", \"choices\": [";
        const char* separator = "";
        for (const std::string& choice : s.choices()) {
          out += separator + quoted(choice);
          separator = ", ";
        }
        out += "]";
      }
      break;
  }
  return out + ", \"meaning\": " + quoted(s.meaning) + ", \"effect\": " + quoted(effect.effect) +
         ", \"group\": " + quoted(effect.group) + "}";
}

}  // namespace

const std::vector<EffectSettings>& settings_table() {
  static const std::vector<EffectSettings> kTable = {
      effect("grade", "Colour grade", grade::kNoColorSettings, grade::kSettings),
      effect("halation", "Film texture", halation::kOff, halation::kSettings),
      effect("aberration", "Lens", aberration::kOff, aberration::kSettings),
      effect("bloom", "Lens", bloom::kOff, bloom::kSettings),
      effect("grain", "Film texture", grain::kOff, grain::kSettings),
      effect("vignette", "Lens", vignette::kOff, vignette::kSettings),
      effect("color-wheels", "Toning", color_wheels::kOff, color_wheels::kSettings),
      effect("split-tone", "Toning", split_tone::kOff, split_tone::kSettings),
      effect("camera-shake", "Camera", camera_shake::kOff, camera_shake::kSettings),
  };
  return kTable;
}

std::string settings_json() {
  std::string settings, effects;
  for (const EffectSettings& effect : settings_table()) {
    for (const Setting& s : effect) settings += (settings.empty() ? "\n  " : ",\n  ") + row_json(s, effect);
    effects += (effects.empty() ? "\n  " : ",\n  ") + std::string("{\"effect\": ") + quoted(effect.effect) +
               ", \"group\": " + quoted(effect.group) + ", \"switch\": " + quoted(effect.off->key) + "}";
  }
  return "{\"settings\": [" + settings + "],\n \"effects\": [" + effects + "]}\n";
}

}  // namespace vesko
