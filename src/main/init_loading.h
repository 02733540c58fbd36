#pragma once
// Turns the init argument into init text: inline JSON, or the content of a file.
#include <string>
#include <string_view>

namespace vesko {

// Whether the argument is inline init text: its first character after any leading
// Unicode white space is "{". Everything else, "[" and the empty argument included,
// names a file.
bool is_inline_init(std::string_view argument);

// The init text for the argument. A file that cannot be read ends the process with
// "Failed to read init JSON file {path}: {reason}" and status 1.
std::string load_init_text(std::string_view argument);

}  // namespace vesko
