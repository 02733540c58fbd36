#pragma once
// JSON text from a Value, for messages the program builds (the frei0r plugin's init
// message). Numbers keep their exact value: a double is written with enough digits to
// read back as the same double.
#include <string>
#include <string_view>

#include "json/value.h"

namespace vesko::json {

std::string to_text(const Value& value);

// A JSON string: quotes, backslashes and control characters escaped, the rest (UTF-8
// included) as it is.
std::string quoted(std::string_view text);

}  // namespace vesko::json
