// Build tool: reads render.json with the reader rules of the init message and writes the
// C++ source of render_constants(), which holds its values. A document that does not
// parse stops the build here with the reader's message.
//   make_render_constants render.json render_constants_data.cpp
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "json/writer.h"
#include "render_constants/render_constants.h"

namespace {

using vesko::RenderConstants;

// A float literal that reads back as exactly the parsed value: the shortest one.
std::string literal(float v) {
  char text[32];
  std::string out(text, std::to_chars(text, text + sizeof text, v).ptr);
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out + "f";
}

template <size_t N>
std::string list(const std::array<float, N>& values) {
  std::string out = "{";
  for (size_t i = 0; i < N; ++i) out += (i ? ", " : "") + literal(values[i]);
  return out + "}";
}

std::string source_of(const RenderConstants& c) {
  std::string hues;
  for (const auto& [name, hue] : c.fadeColorHues) {
    hues += (hues.empty() ? "{" : ", {") + vesko::json::quoted(name) + ", " + literal(hue) + "}";
  }
  std::string out = "// Generated from render.json by make_render_constants.cpp; edit those instead.\n";
  out += "#include \"render_constants/render_constants.h\"\n\nnamespace vesko {\n\n";
  out += "const RenderConstants& render_constants() {\n  static const RenderConstants constants{\n";
  out += "      " + list(c.halationThreshold) + ",\n";
  out += "      " + literal(c.blurSigmaFactor) + ",\n";
  out += "      " + list(c.halationChannelSigma) + ",\n";
  out += "      {{" + list(c.halationPsf[0]) + ", " + list(c.halationPsf[1]) + "}},\n";
  out += "      " + literal(c.halationRing) + ",\n";
  out += "      " + literal(c.referenceHeight) + ",\n";
  out += "      {" + hues + "},\n";
  out += "      " + literal(c.fadeTintStrength) + "};\n";
  out += "  return constants;\n}\n\n}  // namespace vesko\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_render_constants render.json OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::string error;
  const std::optional<RenderConstants> constants = vesko::parse_render_constants(text.str(), error);
  if (!constants) {
    std::fprintf(stderr, "%s: not valid render constants: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << source_of(*constants);
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
