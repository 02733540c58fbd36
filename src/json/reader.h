#pragma once
// A pull reader over one JSON text. Typed readers (the init message, the render
// constants) drive it step by step so that every error carries the exact position
// where it was found; generic reading into a Value is built on the same steps.
//
// Every operation returns false on failure and records the error; once an error is
// recorded the caller stops and reports error_message().
#include <cstddef>
#include <string>
#include <string_view>

#include "json/value.h"

namespace vesko::json {

// Arrays and objects may nest this deep, the outermost being level 1.
inline constexpr int kMaxDepth = 127;

// How a value of the wrong kind is named in "invalid type" errors, e.g. "integer `5`",
// "string \"a\"", "sequence" for any array and "map" for any object.
std::string describe(const Value& found);

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Outcome of asking for the next array element or object key.
  enum class Step { Item, End, Error };

  // Skips white space and reads a scalar whole. An array or object is not entered:
  // `out` becomes an empty one of that kind and the index stays in front of the
  // bracket, so the caller may either enter it or reject it by kind.
  bool next_value(Value& out);

  // Reads any value completely (depth-limited, repeated keys keep the later value).
  bool read_value(Value& out);
  // Completes an array or object left unopened by next_value.
  bool read_container(Value& out);
  // Reads any value for its syntax only and drops it: numbers are not range-checked
  // and \u escapes are not paired, as nothing is built from them.
  bool skip_value();

  // Arrays: begin_array enters the '[' (depth check first); array_step says whether
  // an element follows (`first` must start true); end_array is the closing check.
  bool begin_array();
  Step array_step(bool& first);
  bool end_array();

  // Objects: object_step reads the next key, object_colon the ':' after it, then the
  // caller reads the value; end_object is the closing check.
  bool begin_object();
  Step object_step(bool& first, std::string& key);
  bool object_colon();
  bool end_object();

  // After the top-level value: only white space may follow.
  bool finish();

  // Typed-layer errors, attached at the current position.
  bool invalid_type(const Value& found, std::string_view expected);
  bool invalid_value(const Value& found, std::string_view expected);
  // Container-level error (missing field, invalid length...): called after the
  // closing check, it replaces whatever that check may have recorded.
  bool fail_here(std::string description);

  std::size_t position() const { return index_; }
  // The 1-based column of the next, unread character; at the end, the text length.
  std::size_t peek_position() const { return index_ < text_.size() ? index_ + 1 : text_.size(); }

  std::size_t error_index() const { return error_index_; }
  // "{description} at line {L} column {C}".
  std::string error_message() const;

 private:
  bool fail(std::string description, std::size_t at);
  bool at_end() const { return index_ >= text_.size(); }
  char peek_char() const { return text_[index_]; }
  void skip_ws();

  enum class Start { Scalar, Sequence, Map };
  // Shared by building and skipping: a null `out` (or `key`) means syntax only.
  bool start_value(Value* out, Start& start);
  Step object_step_impl(bool& first, std::string* key);
  bool read_literal(std::string_view word);
  bool read_number(Value* out);
  bool read_string(std::string* out);
  bool read_hex4(unsigned& unit);
  bool read_unicode_escape(std::string* out);

  std::string_view text_;
  std::size_t index_ = 0;
  int depth_ = 0;
  std::string error_;
  std::size_t error_index_ = 0;
};

// Typed read of an f32: any number, rounded to the nearest f32 straight from its
// exact value; anything else is "invalid type: ..., expected f32".
bool read_f32(Reader& reader, float& out);

// Parses a whole document into `out`; on failure sets `error` to the full message.
bool parse(std::string_view text, Value& out, std::string& error);

}  // namespace vesko::json
