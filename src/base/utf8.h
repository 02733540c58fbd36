#pragma once
#include <cstddef>
#include <string_view>

namespace vesko {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Bytes of the leading characters with the Unicode White_Space property
// (the text must be valid UTF-8).
size_t leading_white_space_bytes(std::string_view text);

}  // namespace vesko
