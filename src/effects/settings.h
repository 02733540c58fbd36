#pragma once
// The table of every setting the filter reads from the init message's "params".
// Hosts, the README and vesko-film read it as JSON (`vesko-gpu --settings`):
//
//   {"settings": [
//     {"key": "grain-iso", "type": "number", "default": 400, "range": [0, 3200],
//      "frei0r": [0, 3200], "meaning": "film speed; ...", "effect": "grain",
//      "group": "Film texture"},
//     {"key": "no-grain", "type": "boolean", "default": false, ...},
//     {"key": "fade-color", "type": "string", "default": "neutral",
//      "choices": ["neutral", "warm", ...], ...}],
//    "effects": [{"effect": "grain", "group": "Film texture", "switch": "no-grain"}, ...],
//    "pixel-formats": [{"name": "rgba", "bytes-per-pixel": 4, "meaning": "..."}, ...]}
//
// "type" is the JSON type the filter acts on; "range" is a sensible slider range
// (any number is accepted); "frei0r" is [a, b], how a host that gives every number as
// a position p in 0..1 (frei0r's convention) reaches it: the value is a + p × (b − a),
// beyond 0..1 along the same line, and the default's position gives the default
// exactly; "limits", where present, are what the record writer clamps to (null for an
// end without a bound, as in [0, null]); "choices" are the values a string setting
// knows; "switch" is the boolean that turns the effect off. "pixel-formats" are the
// values of the init message's "pixel-format", the default first.
#include <string>

namespace vesko {

// The table of the effects of the chain, in chain order, and the pixel formats, as
// JSON text.
std::string settings_json();

}  // namespace vesko
