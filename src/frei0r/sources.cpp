/*
 * Resolves what the `look` and `lut` parameters name. plugin_folders finds the looks folder and
 * the LUT importer script relative to the shared object this code is loaded from. load_look turns
 * a bare name or a path into a JSON file and splits it into settings plus an optional LUT file
 * name or inline table. load_lut runs the importer script as a child process and keeps its output
 * in a small process-wide cache. Failures come back as a one-line string in the variant's second
 * alternative.
 */
#include "frei0r/sources.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>
#include <tuple>

#include "frei0r/child_process.h"
#include "json/reader.h"
#include "json/writer.h"

namespace vesko::frei0r {
namespace {

// False both when stat fails and when the path is a directory or another non-regular file.
bool is_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Picks the first line holding anything but spaces, tabs or carriage returns, so a child's stderr
// becomes a one-line error. Blank or empty text gives the fixed fallback.
std::string first_line(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
  }
  return "no reason given";
}

// An object's members as JSON text, without the braces.
LutText members_text(const json::Object& members) {
  // The text of an object starts with '{' and ends with '}'. Stripping both lets the caller splice
  // these members into a larger init message.
  const std::string text = json::to_text(json::Value(members));
  return std::make_shared<const std::string>(text.substr(1, text.size() - 2));
}

}  // namespace

Folders plugin_folders() {
  Dl_info info{};
  std::string dir = ".";
  // dladdr on a function of this library names the shared object that holds it, not the host's
  // executable. If it fails, both paths are taken relative to the working directory.
  if (::dladdr(reinterpret_cast<void*>(&plugin_folders), &info) && info.dli_fname) {
    dir = info.dli_fname;
    const size_t slash = dir.rfind('/');
    // "/x/lib/frei0r-1/vesko.so" gives "/x/lib/frei0r-1", so the looks folder is
    // "/x/lib/frei0r-1/../../share/vesko-gpu/looks".
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  }
  return {dir + "/../../share/vesko-gpu/looks", dir + "/../vesko-gpu/python/vesko_lut.py"};
}

std::variant<Look, std::string> load_look(const std::string& choice, const std::string& looks_dir) {
  std::string path = choice;
  // Only a bare name (no slash, no .json ending, not an existing file) is searched in looks_dir:
  // "warm" becomes looks_dir + "/warm.json".
  if (choice.find('/') == std::string::npos && !ends_with(choice, ".json") && !is_file(choice)) {
    path = looks_dir + "/" + choice + ".json";
    if (!is_file(path)) return "no look named \"" + choice + "\" in " + looks_dir;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read look " + path + ": " + std::strerror(errno);
  std::ostringstream text;
  text << file.rdbuf();
  json::Value found;
  std::string error;
  if (!json::parse(text.str(), found, error)) return "look " + path + " is not valid JSON: " + error;
  if (!found.is_object()) return "look " + path + " must be a JSON object";
  Look look;
  const json::Value* params = found.find("params");
  // Without "params", the whole object is the settings, less its "description" member.
  if (!params) {
    look.params = found.as_object();
    look.params.erase("description");
    return look;
  }
  if (!params->is_object()) return "look " + path + ": \"params\" must be a JSON object";
  look.params = params->as_object();
  const json::Value* lut = found.find("lut");
  // An absent or null "lut" gives settings only.
  if (!lut || lut->is_null()) return look;
  if (lut->is_string()) {
    const std::string& name = lut->as_string();
    const size_t slash = path.rfind('/');
    // A relative name joins the look file's folder: "/a/b/film.json" with "grade.cube" gives
    // "/a/b/grade.cube". An empty or absolute name stays as written.
    look.lut_file = name.empty() || name[0] == '/' || slash == std::string::npos
                        ? name
                        : path.substr(0, slash + 1) + name;
    return look;
  }
  if (!lut->is_array()) return "look " + path + ": \"lut\" must be a file name or a list of numbers";
  // An init message: the table itself, checked by the filter like any other.
  json::Object table{{"lut", *lut}};
  if (const json::Value* size = found.find("lut-size")) table["lut-size"] = *size;
  look.lut_table = members_text(table);
  return look;
}

std::variant<LutText, std::string> load_lut(const std::string& path, const std::string& importer) {
  // Recently imported tables, the newest first; a few, as each may take megabytes.
  struct Imported {
    std::string path;
    // Device, inode, size and modification time in nanoseconds. A change to any of them sends the
    // file back through the importer.
    std::tuple<dev_t, ino_t, off_t, int64_t> stamp;
    LutText text;
  };
  static std::mutex mutex;
  // Shared by every caller in the process and guarded by `mutex`. The front entry is the most
  // recently used.
  static std::list<Imported> imported;
  constexpr size_t kKept = 8;

  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "cannot read LUT " + path + ": " + std::strerror(errno);
  const auto stamp = std::make_tuple(info.st_dev, info.st_ino, info.st_size,
                                     int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec);
  std::lock_guard<std::mutex> hold(mutex);
  for (auto it = imported.begin(); it != imported.end(); ++it) {
    if (it->path != path) continue;
    if (it->stamp == stamp) {
      // splice moves the hit to the front without copying, and `it` stays valid, so its text can
      // be returned.
      imported.splice(imported.begin(), imported, it);
      return it->text;
    }
    // A stale entry for the same path is dropped. There is at most one entry per path, so the
    // search stops here.
    imported.erase(it);
    break;
  }
  // Runs while the lock is held, so concurrent loads wait for this import rather than running it
  // twice.
  ChildResult child = run_child({"python3", importer, path});
  // A non-zero exit reports the importer's first non-blank stderr line.
  if (child.status != 0) return first_line(child.err);
  json::Value keys;
  std::string error;
  // The output must be a JSON object with a "lut" member. Otherwise the parser's message is
  // appended when there is one.
  if (!json::parse(child.out, keys, error) || !keys.is_object() || !keys.find("lut")) {
    return "the LUT importer gave no table for " + path + (error.empty() ? "" : ": " + error);
  }
  imported.push_front({path, stamp, members_text(keys.as_object())});
  // With more than kKept (8) entries, the least recently used one is evicted.
  if (imported.size() > kKept) imported.pop_back();
  return imported.front().text;
}

}  // namespace vesko::frei0r
