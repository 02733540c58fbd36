#pragma once
// How the process ends on failure. Nothing is released first: the exits are immediate.
#include <string>
#include <string_view>

namespace vesko {

// A foreseen failure: the message and a line feed on stderr in one write, status 1.
[[noreturn]] void fail(std::string_view message);

// A broken expectation (a GPU error, a failed flush, a built-in document that does
// not parse): a diagnostic on stderr, status 101.
[[noreturn]] void fatal_internal(std::string_view diagnostic);

// The system's text for an error number, as "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace vesko
