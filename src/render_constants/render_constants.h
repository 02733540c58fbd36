#pragma once
// Fixed tuning constants of the look. They are written in render.json and become part of
// the build: the build reads the document (make_render_constants.cpp) and compiles its
// values in, so a document that does not parse fails the build, never a run.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesko {

struct RenderConstants {
  std::array<float, 2> halationThreshold{};
  float blurSigmaFactor = 0;
  std::array<float, 3> halationChannelSigma{};
  std::array<std::array<float, 2>, 2> halationPsf{};
  float halationRing = 0;
  float referenceHeight = 0;
  std::map<std::string, float, std::less<>> fadeColorHues;
  float fadeTintStrength = 0;
};

// Parses a render constants document (object or array form) with the init message's
// reader rules; on failure returns nothing and sets `error`.
std::optional<RenderConstants> parse_render_constants(std::string_view text, std::string& error);

// The constants of render.json, one record for the whole process.
const RenderConstants& render_constants();

}  // namespace vesko
