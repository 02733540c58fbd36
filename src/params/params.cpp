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

}  // namespace vesko
