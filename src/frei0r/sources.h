#pragma once
// What the `look` and `lut` parameters name: files found by the rules vesko-film
// uses, relative to the installed plugin.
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

// The settings of a look: a name from `looks_dir`, or a JSON file (a path with a
// slash, ending in .json, or an existing file) holding a look ({"params": {...}}), an
// init message, or the settings themselves. Else a one-line error.
std::variant<json::Object, std::string> load_look(const std::string& choice, const std::string& looks_dir);

// The init message's "lut" list (and its "lut-size" when the table keeps a lattice of
// its own) for a .cube file or a Hald CLUT image, made by the LUT importer (run as a
// child process, no shell) so its rules are the ones vesko-film uses. Else a one-line
// error.
std::variant<json::Object, std::string> load_lut(const std::string& path, const std::string& importer);

}  // namespace vesko::frei0r
