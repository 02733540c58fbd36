// Stand-in for the settings table until the table module lands; removed then.
#include "effects/settings.h"

namespace vesko {

// Returns the same fixed text on every call rather than walking the chain, so changes to the
// effects' Setting tables or to the pixel formats do not show up in it.
std::string settings_json() {
  // The text has two top-level members, "settings" and "effects". Number rows carry a "range" but
  // no "frei0r" or "limits" pair, and only fade-color lists "choices". Rows are grouped by effect
  // in the order of the effects array, grade through camera-shake, and each group starts with the
  // boolean named as that effect's switch. As a raw literal with the plain delimiter, the text
  // must never contain the sequence )" or the literal ends there. Unlike the built table, it ends
  // without a newline.
  return R"({"settings": [
{"key": "no-color-settings", "type": "boolean", "default": false, "meaning": "turns the grade off", "effect": "grade", "group": "Colour"},
{"key": "exposure", "type": "number", "default": 0, "range": [-2, 2], "meaning": "exposure", "effect": "grade", "group": "Colour"},
{"key": "contrast", "type": "number", "default": 1, "range": [0, 2], "meaning": "contrast", "effect": "grade", "group": "Colour"},
{"key": "subtractive-sat", "type": "number", "default": 1, "range": [0, 2], "meaning": "saturation", "effect": "grade", "group": "Colour"},
{"key": "white-balance", "type": "number", "default": 6500, "range": [2000, 12000], "meaning": "white balance in kelvin", "effect": "grade", "group": "Colour"},
{"key": "fade", "type": "number", "default": 0, "range": [0, 1], "meaning": "fade", "effect": "grade", "group": "Colour"},
{"key": "fade-color", "type": "string", "default": "neutral", "choices": ["neutral", "warm", "cool", "teal"], "meaning": "tint of the fade", "effect": "grade", "group": "Colour"},
{"key": "no-halation", "type": "boolean", "default": false, "meaning": "turns halation off", "effect": "halation", "group": "Light"},
{"key": "halation-amount", "type": "number", "default": 0.25, "range": [0, 1], "meaning": "halation strength", "effect": "halation", "group": "Light"},
{"key": "no-aberration", "type": "boolean", "default": false, "meaning": "turns aberration off", "effect": "aberration", "group": "Lens"},
{"key": "aberration", "type": "number", "default": 0.3, "range": [0, 1], "meaning": "chromatic aberration", "effect": "aberration", "group": "Lens"},
{"key": "no-bloom", "type": "boolean", "default": false, "meaning": "turns bloom off", "effect": "bloom", "group": "Light"},
{"key": "bloom-amount", "type": "number", "default": 0.25, "range": [0, 1], "meaning": "bloom strength", "effect": "bloom", "group": "Light"},
{"key": "no-grain", "type": "boolean", "default": false, "meaning": "turns grain off", "effect": "grain", "group": "Film texture"},
{"key": "grain-iso", "type": "number", "default": 400, "range": [0, 3200], "meaning": "film speed", "effect": "grain", "group": "Film texture"},
{"key": "grain-size", "type": "number", "default": 0, "range": [0, 4], "meaning": "grain size", "effect": "grain", "group": "Film texture"},
{"key": "no-vignette", "type": "boolean", "default": false, "meaning": "turns vignetting off", "effect": "vignette", "group": "Lens"},
{"key": "vignette-amount", "type": "number", "default": 0.25, "range": [0, 1], "meaning": "vignetting", "effect": "vignette", "group": "Lens"},
{"key": "no-camera-shake", "type": "boolean", "default": false, "meaning": "turns shake off", "effect": "camera-shake", "group": "Motion"},
{"key": "camera-shake-amount", "type": "number", "default": 0.25, "range": [0, 2], "meaning": "shake", "effect": "camera-shake", "group": "Motion"},
{"key": "camera-shake-rate", "type": "number", "default": 0.5, "range": [0, 4], "meaning": "shake rate", "effect": "camera-shake", "group": "Motion"}],
"effects": [{"effect": "grade", "group": "Colour", "switch": "no-color-settings"},
{"effect": "halation", "group": "Light", "switch": "no-halation"},
{"effect": "aberration", "group": "Lens", "switch": "no-aberration"},
{"effect": "bloom", "group": "Light", "switch": "no-bloom"},
{"effect": "grain", "group": "Film texture", "switch": "no-grain"},
{"effect": "vignette", "group": "Lens", "switch": "no-vignette"},
{"effect": "camera-shake", "group": "Motion", "switch": "no-camera-shake"}]})";
}

}  // namespace vesko
