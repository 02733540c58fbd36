/*
 * Recognises the three informational arguments, prints their text to stdout and turns the success
 * of that print into the exit status. Any other argument yields nullopt, so main treats it as init
 * text or a path.
 */
#include "main/info_options.h"

#include <cstdio>
#include <string>

#include "effects/settings.h"
#include "params/pixel_format.h"

namespace vesko {
namespace {

// Status 0 only when every byte was written and the flush succeeded, otherwise 1.
int print(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::optional<int> run_info_option(std::string_view argument) {
  if (argument == "--settings") return print(settings_json());
  if (argument == "--version") return print("vesko-gpu " VESKO_VERSION "\n");
  if (argument == "--help") {
    std::string formats;
    for (const PixelFormatInfo& f : kPixelFormats) {
      std::string name = "    " + std::string(f.name);
      // Pads the indented name to 14 columns: "    rgba" gets six spaces so the meanings line up.
      name.resize(14, ' ');
      // Only the first table entry, the default, gets the suffix.
      formats += name + std::string(f.meaning) + " (" + std::to_string(f.bytes_per_pixel) +
                 " bytes a pixel)" + (&f == kPixelFormats ? ", the default" : "") + "\n";
    }
    return print(std::string(kUsage) +
                 "\n"
                 "Reads raw RGBA frames on standard input, gives them a film look on the GPU and\n"
                 "writes them to standard output. The argument is the init message as JSON text\n"
                 "(starting with \"{\") or the path of a file holding it. Its \"pixel-format\" is\n"
                 "the layout of the frames in and out:\n" +
                 formats +
                 "  --settings  print every setting as JSON: key, type, default, range, meaning;\n"
                 "              and the pixel formats\n"
                 "  --help      print this text\n"
                 "  --version   print the version\n"
                 "An init file named like one of these is given as ./--settings.\n");
  }
  return std::nullopt;
}

}  // namespace vesko
