#include "effects/grade.h"

#include "render_constants/render_constants.h"

namespace vesko::grade {

std::vector<std::string> fade_colors() {
  std::vector<std::string> names = {std::string(kFadeColor.text)};
  for (const auto& [name, hue] : render_constants().fadeColorHues) names.push_back(name);
  return names;
}

}  // namespace vesko::grade
