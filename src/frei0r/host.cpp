/*
 * Tells ffmpeg apart by the file name of the loaded object that holds the caller's address, as
 * dladdr reports it.
 */
#include "frei0r/host.h"

#include <dlfcn.h>

#include <string_view>

namespace vesko::frei0r {

Host host_at(const void* caller) {
  Dl_info info{};
  if (!caller || !::dladdr(caller, &info) || !info.dli_fname) return {};
  std::string_view file = info.dli_fname;
  file = file.substr(file.rfind('/') + 1);  // npos + 1 is 0: the whole name
  return {file.rfind("libavfilter", 0) == 0 || file == "ffmpeg"};
}

}  // namespace vesko::frei0r
