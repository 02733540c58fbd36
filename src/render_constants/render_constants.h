#pragma once
// Fixed tuning constants of the look, read from the built-in render.json once.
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

// The process-wide constants, parsed from the built-in document on first call.
// A document that does not parse is a fatal internal error (status 101).
const RenderConstants& render_constants();

// Whether render_constants() has parsed the document yet.
bool render_constants_loaded();

}  // namespace vesko
