#pragma once
// The built-in render.json, carried verbatim.
#include <string_view>

namespace vesko {
extern const std::string_view render_json;
}
