#pragma once
// Settings for tests, written as the JSON object a host would send.
#include <stdexcept>
#include <string>
#include <string_view>

#include "effects/chain.h"
#include "json/reader.h"
#include "params/params.h"

namespace vesko::testing {

inline Params params_from(std::string_view object_text) {
  json::Value value;
  std::string error;
  if (!json::parse(object_text, value, error) || !value.is_object()) {
    throw std::invalid_argument("bad test settings: " + error);
  }
  return Params(value.as_object());
}

// Members of a settings object that switch off each effect of the chain for which
// `which` holds, such as `"no-grain": true`.
template <typename Which>
std::string switched_off(Which which) {
  std::string members;
  for (const Effect* effect : chain()) {
    if (effect->off && which(*effect)) {
      members += (members.empty() ? "\"" : ", \"") + std::string(effect->off->key) + "\": true";
    }
  }
  return members;
}

// The effects that work in linear light switched off, as members to write into a
// settings object.
inline std::string linear_effects_off() {
  return switched_off([](const Effect& effect) { return effect.linear_light; });
}

// Whether an effect that can be switched off runs at the default settings.
inline bool on_by_default(const Effect& effect) { return effect.enabled && effect.enabled(Params{}); }

// The effects that run at the default settings but the colour grade, switched off.
inline std::string default_effects_off() { return switched_off(on_by_default); }

// A settings object with every effect but the colour grade off, so the chain is the
// grade and the output pass (with a LUT, the LUT first), plus the members `more`.
inline std::string effects_off(std::string_view more = {}) {
  std::string text = "{" + default_effects_off();
  if (!more.empty()) text += ", " + std::string(more);
  return text + "}";
}

}  // namespace vesko::testing
