#include "params/params.h"

namespace vesko {

float Params::num(std::string_view name, float def) const {
  auto it = values_.find(name);
  if (it == values_.end() || !it->second.is_number()) return def;
  // Settings are numbers as f64 first, then narrowed: large integers round twice.
  return json::to_f32(it->second.as_double());
}

bool Params::flag(std::string_view name, bool def) const {
  auto it = values_.find(name);
  if (it == values_.end() || !it->second.is_bool()) return def;
  return it->second.as_bool();
}

std::string Params::text(std::string_view name, std::string_view def) const {
  auto it = values_.find(name);
  if (it == values_.end() || !it->second.is_string()) return std::string(def);
  return it->second.as_string();
}

// An effect runs unless switched off, and only with a strictly positive strength
// (so 0, -0 and NaN all leave it off).
bool Params::bloom_enabled() const { return !flag("no-bloom", false) && num(setting::kBloomAmount) > 0; }

bool Params::grain_enabled() const { return !flag("no-grain", false) && num(setting::kGrainIso) > 0; }

bool Params::halation_enabled() const {
  return !flag("no-halation", false) && num(setting::kHalationAmount) > 0;
}

bool Params::vignette_enabled() const {
  return !flag("no-vignette", false) && num(setting::kVignetteAmount) > 0;
}

bool Params::aberration_enabled() const {
  return !flag("no-aberration", false) && num(setting::kAberration) > 0;
}

}  // namespace vesko
