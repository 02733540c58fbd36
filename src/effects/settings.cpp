/*
 * Builds the settings table as JSON text by string concatenation, with quoted() for strings and
 * number() for floats. Effects are walked in chain order. Each effect with at least one setting
 * adds one row per setting and one entry to the effects array; an effect without settings adds
 * neither. The pixel formats follow in table order, and in every array the first element opens a
 * new indented line while later ones start with a comma.
 */
#include "effects/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "effects/chain.h"
#include "json/writer.h"
#include "params/pixel_format.h"

namespace vesko {
namespace {

using json::quoted;

// The shortest decimal that reads back as the same f32; null for an unbounded end.
std::string number(float v) {
  if (std::isinf(v)) return "null";
  char text[32];
  // Tries 1 to 9 significant digits and keeps the first text that parses back to exactly v; 9
  // digits round-trip every finite f32, and 0.1f stops at "0.1".
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

std::string pair(Range r) { return "[" + number(r.low) + ", " + number(r.high) + "]"; }

std::string row_json(const Setting& s, const Effect& effect) {
  std::string out = "{\"key\": " + quoted(s.key) + ", \"type\": ";
  switch (s.type) {
    case SettingType::Number:
      out += "\"number\", \"default\": " + number(s.number) + ", \"range\": " + pair(s.range);
      // The frei0r end points are the slider range itself, so position p reaches low + p × (high −
      // low).
      out += ", \"frei0r\": " + pair(s.range);
      // Limits are written only when either end differs from kNoLimits.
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
  return out + ", \"meaning\": " + quoted(s.meaning) + ", \"effect\": " + quoted(effect.name) +
         ", \"group\": " + quoted(effect.group) + "}";
}

}  // namespace

std::string settings_json() {
  std::string settings, effects;
  for (const Effect* effect : chain()) {
    if (effect->settings.size == 0) continue;
    for (const Setting& s : effect->settings) {
      settings += (settings.empty() ? "\n  " : ",\n  ") + row_json(s, *effect);
    }
    // effect->off is dereferenced, so each effect that has settings must point to its switch
    // setting.
    effects += (effects.empty() ? "\n  " : ",\n  ") + std::string("{\"effect\": ") + quoted(effect->name) +
               ", \"group\": " + quoted(effect->group) + ", \"switch\": " + quoted(effect->off->key) + "}";
  }
  std::string formats;
  for (const PixelFormatInfo& f : kPixelFormats) {
    formats += (formats.empty() ? "\n  " : ",\n  ") + std::string("{\"name\": ") + quoted(f.name) +
               ", \"bytes-per-pixel\": " + std::to_string(f.bytes_per_pixel) +
               ", \"meaning\": " + quoted(f.meaning) + "}";
  }
  return "{\"settings\": [" + settings + "],\n \"effects\": [" + effects + "],\n \"pixel-formats\": [" +
         formats + "]}\n";
}

}  // namespace vesko
