#pragma once
// What the `look` and `lut` parameters name: files found by the rules vesko-film
// uses, relative to the installed plugin.
#include <memory>
#include <string>
#include <variant>

#include "json/value.h"

namespace vesko::frei0r {

// Where the named looks and the LUT importer are, from the plugin's own folder
// (lib/frei0r-1 in the prefix, or the build's mirror of that layout).
struct Folders {
  std::string looks;         // share/vesko-gpu/looks
  std::string lut_importer;  // lib/vesko-gpu/python/vesko_lut.py
};
Folders plugin_folders();

// The members of an init message that carry a LUT, as JSON text without the braces
// ("lut": [...] and "lut-size" when the table keeps a lattice of its own), shared
// because a table is large.
using LutText = std::shared_ptr<const std::string>;

// A look: its settings, and the LUT it names, if any: a file (its "lut" a path,
// relative to the look file's folder unless absolute) or, for an init message, the
// table itself (its "lut" list and "lut-size").
struct Look {
  json::Object params;
  std::string lut_file;
  LutText lut_table;
};

// The look `choice`: a name from `looks_dir`, or a JSON file (a path with a slash,
// ending in .json, or an existing file) holding a look ({"params": {...}, "lut":
// "grade.cube"}), an init message, or the settings themselves. Else a one-line error.
std::variant<Look, std::string> load_look(const std::string& choice, const std::string& looks_dir);

// The LUT members of the init message for a .cube file or a Hald CLUT image, made by
// the LUT importer (run as a child process, no shell) so its rules are the
// ones vesko-film uses. The importer runs once for a file: its result is kept for the
// process while the file's size and modification time stay the same. Else a one-line
// error.
std::variant<LutText, std::string> load_lut(const std::string& path, const std::string& importer);

}  // namespace vesko::frei0r
