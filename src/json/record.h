#pragma once
// Reading a whole document that holds one typed record, in either of its two forms:
// an object with the fields by name, or an array of the fields in declaration order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"

namespace vesko::json {

struct RecordShape {
  std::string_view name;                 // as in messages: "struct InitMessage"
  std::vector<std::string_view> fields;  // declaration order
  std::size_t required;                  // the first `required` fields must be given
  std::size_t positional = SIZE_MAX;     // the array form holds at most the first this many
};

// Reads the record; `read_field(reader, index)` reads the value of field `index`. In
// the object form other keys are skipped, a repeated field is "duplicate field", the
// first absent required one "missing field"; an array form shorter than `required` is
// "invalid length", one longer than `positional` (or than `fields`) "trailing
// characters". On failure sets `error`.
bool read_record(std::string_view text, const RecordShape& shape,
                 const std::function<bool(Reader&, std::size_t)>& read_field, std::string& error);

}  // namespace vesko::json
