/*
 * Reads one record document through a Reader. read_record takes the first value and sends an
 * object to the by-name reader and an array to the positional one; any other kind fails as invalid
 * type. Both readers call read_field with a field index while the reader stands in front of that
 * field's value. Container errors are attached with fail_here after the closing check, and finish
 * then allows only white space after the record.
 */
#include "json/record.h"

#include <algorithm>

namespace vesko::json {
namespace {

bool read_object_form(Reader& r, const RecordShape& shape,
                      const std::function<bool(Reader&, std::size_t)>& read_field) {
  if (!r.begin_object()) return false;
  // One flag per declared field, indexed like shape.fields, tells a repeated field from its first
  // appearance.
  std::vector<bool> seen(shape.fields.size(), false);
  bool first = true;
  std::string key;
  for (;;) {
    const Reader::Step step = r.object_step(first, key);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) break;
    std::size_t field = 0;
    while (field < shape.fields.size() && shape.fields[field] != key) ++field;
    const bool known = field < shape.fields.size();
    if (known && seen[field]) {
      // Reported before the colon: the closing check then only skips white space.
      r.end_object();
      return r.fail_here("duplicate field `" + key + "`");
    }
    if (!r.object_colon()) return false;
    if (!known) {
      if (!r.skip_value()) return false;
      continue;
    }
    seen[field] = true;
    if (!read_field(r, field)) return false;
  }
  if (!r.end_object()) return false;
  // Only the first `required` fields are checked, in declaration order, so the error names the
  // earliest absent one.
  for (std::size_t i = 0; i < shape.required; ++i) {
    if (!seen[i]) return r.fail_here("missing field `" + std::string(shape.fields[i]) + "`");
  }
  return true;
}

bool read_array_form(Reader& r, const RecordShape& shape,
                     const std::function<bool(Reader&, std::size_t)>& read_field) {
  if (!r.begin_array()) return false;
  // With 5 fields and positional 3, at most 3 elements are read; with the default SIZE_MAX the
  // field count is the bound.
  const std::size_t length = std::min(shape.fields.size(), shape.positional);
  bool first = true;
  std::size_t count = 0;
  for (; count < length; ++count) {
    const Reader::Step step = r.array_step(first);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) break;
    if (!read_field(r, count)) return false;
  }
  // The closing check comes first; an extra element fails it as trailing characters.
  const bool closed = r.end_array();
  if (count < shape.required) {
    // The message gives the full length, not `required`: with required 2 and length 3, `[1]` gives
    // "invalid length 1, expected ... with 3 elements".
    return r.fail_here("invalid length " + std::to_string(count) + ", expected " + std::string(shape.name) +
                       " with " + std::to_string(length) + " elements");
  }
  return closed;
}

}  // namespace

bool read_record(std::string_view text, const RecordShape& shape,
                 const std::function<bool(Reader&, std::size_t)>& read_field, std::string& error) {
  Reader r(text);
  Value top;
  bool ok = r.next_value(top);
  if (ok) {
    // next_value left the index in front of the bracket, so begin_object or begin_array can still
    // enter it.
    if (top.is_object()) {
      ok = read_object_form(r, shape, read_field);
    } else if (top.is_array()) {
      ok = read_array_form(r, shape, read_field);
    } else {
      ok = r.invalid_type(top, shape.name);
    }
  }
  if (ok) ok = r.finish();
  if (!ok) error = r.error_message();
  return ok;
}

}  // namespace vesko::json
