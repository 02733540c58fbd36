#pragma once
// JSON text from a Value, for messages the program builds (the frei0r plugin's init
// message). Numbers keep their exact value: a double is written with enough digits to
// read back as the same double.
#include <string>

#include "json/value.h"

namespace vesko::json {

std::string to_text(const Value& value);

}  // namespace vesko::json
