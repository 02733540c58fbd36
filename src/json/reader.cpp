/*
 * A strict JSON reader that builds json::Value trees and reports errors with a line and column.
 * Reader walks the text by index. start_value classifies the next token and reads scalars
 * outright. Arrays and objects are only recognized there; they are then opened with
 * begin_array/begin_object, advanced item by item with array_step/object_step, and closed with
 * end_array/end_object. read_container drives this to build values, and skip_value drives the same
 * steps without building anything. depth_ caps nesting at kMaxDepth. Every failure goes through
 * fail, which stores the message and position that stopped parsing.
 */
#include "json/reader.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>

namespace vesko::json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a character that is not a hex digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Standard UTF-8: U+00E9 becomes the two bytes 0xC3 0xA9. The code point comes from
// read_unicode_escape and is at most 0x10FFFF.
void append_utf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// from_chars reports out of range both when a decimal rounds to infinity and when it
// rounds to zero; only the first is an error. Tells them apart by the decimal
// exponent of the leading significant digit (the text is a grammatical number).
bool rounds_to_infinity(std::string_view t) {
  // Examples: "1e400" has order 0 and exponent 400, so it is overflow. "0.0001e-400" has order -4
  // (three zeros after the point) and exponent -400, so it rounds to zero.
  std::size_t i = 0;
  if (t[i] == '-') ++i;
  const std::size_t int_start = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  // The grammar forbids leading zeros, so a zero integer part is exactly one "0".
  const bool int_is_zero = i - int_start == 1 && t[int_start] == '0';
  // The leading digit's decimal order: "123" gives 2.
  int64_t order = static_cast<int64_t>(i - int_start) - 1;
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (int_is_zero) {
      order = -1;
      while (i < t.size() && t[i] == '0') {
        --order;
        ++i;
      }
    }
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  int64_t exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative = false;
    // The grammar already checked that a digit or sign follows the 'e'.
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    // Saturate: anything this far out is decided by its sign alone.
    for (; i < t.size() && is_digit(t[i]); ++i) {
      // Once past the cap, further digits are ignored, which keeps exponent * 10 from overflowing
      // int64.
      if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (t[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Out of range with a leading digit at order 0 or above means a magnitude of at least 1, so it
  // can only be overflow.
  return order + exponent >= 0;
}

std::string format_float(double d) {
  // Shortest round-trip digits, always in plain decimal notation.
  char buf[512];
  // Fixed format without a precision yields the shortest digits that round-trip. 512 bytes fit the
  // largest double's 309 integer digits.
  auto result = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string s(buf, result.ptr);
  // Integral values get ".0": 2 prints "2.0", so they read as floating point in messages.
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

std::string quote_string(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xF];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

// Names a found value for invalid_type/invalid_value messages, such as "integer `5`" or "string
// "a"".
std::string describe(const Value& found) {
  switch (found.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return found.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt: return "integer `" + std::to_string(found.as_u64()) + "`";
    case Kind::Int: return "integer `" + std::to_string(found.as_i64()) + "`";
    case Kind::Float: return "floating point `" + format_float(found.as_f64()) + "`";
    case Kind::String: return "string " + quote_string(found.as_string());
    case Kind::Sequence: return "sequence";
    case Kind::Map: return "map";
  }
  // Reached only if kind() returns a value outside the enum.
  return {};
}

// Returns false so callers can write `return fail(...)`. Only the latest message and position are
// kept.
bool Reader::fail(std::string description, std::size_t at) {
  error_ = std::move(description);
  error_index_ = at;
  return false;
}

std::string Reader::error_message() const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < error_index_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return error_ + " at line " + std::to_string(line) + " column " + std::to_string(error_index_ - line_start);
}

// Only the four JSON whitespace characters are skipped.
void Reader::skip_ws() {
  while (index_ < text_.size()) {
    const char c = text_[index_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++index_;
  }
}

// With a null out, values are checked but not built. For '[' and '{' only `start` is set and the
// bracket is left unread for begin_array/begin_object to consume.
bool Reader::start_value(Value* out, Start& start) {
  start = Start::Scalar;
  skip_ws();
  if (at_end()) return fail("EOF while parsing a value", peek_position());
  switch (peek_char()) {
    case 'n':
      if (!read_literal("null")) return false;
      if (out) *out = Value();
      return true;
    case 't':
      if (!read_literal("true")) return false;
      if (out) *out = Value(true);
      return true;
    case 'f':
      if (!read_literal("false")) return false;
      if (out) *out = Value(false);
      return true;
    case '"': {
      // Consumes the opening quote; read_string stops after the closing one.
      ++index_;
      if (!out) return read_string(nullptr);
      std::string s;
      if (!read_string(&s)) return false;
      *out = Value(std::move(s));
      return true;
    }
    case '[':
      start = Start::Sequence;
      // An empty container; read_container fills it afterwards.
      if (out) *out = Value(Array{});
      return true;
    case '{':
      start = Start::Map;
      if (out) *out = Value(Object{});
      return true;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    // A leading digit or minus only picks the path; read_number checks the full grammar.
    case '9': return read_number(out);
    default: return fail("expected value", peek_position());
  }
}

bool Reader::read_literal(std::string_view word) {
  // read_literal is entered with the first letter unread; the switch in start_value already
  // matched it.
  ++index_;  // the first letter chose the literal
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (at_end()) return fail("EOF while parsing a value", index_);
    // The index is already past the mismatched character, so the error points just after it:
    // "nulx" fails at the x's end, "nul" at end of text.
    if (text_[index_++] != word[k]) return fail("expected ident", index_);
  }
  return true;
}

// Checks the grammar first, then converts; a null out stops after the check.
bool Reader::read_number(Value* out) {
  const std::size_t start = index_;
  const bool negative = peek_char() == '-';
  if (negative) ++index_;
  if (at_end()) return fail("EOF while parsing a value", index_);
  const char lead = text_[index_++];
  // A leading zero may not be followed by a digit: "01" fails, "0.5" and "0" pass.
  if (lead == '0') {
    if (!at_end() && is_digit(peek_char())) return fail("invalid number", peek_position());
  } else if (is_digit(lead)) {
    while (!at_end() && is_digit(peek_char())) ++index_;
  } else {
    // Reached only for a minus followed by a non-digit.
    return fail("invalid number", index_);
  }

  bool is_float = false;
  if (!at_end() && peek_char() == '.') {
    is_float = true;
    ++index_;
    if (at_end()) return fail("EOF while parsing a value", peek_position());
    if (!is_digit(peek_char())) return fail("invalid number", peek_position());
    while (!at_end() && is_digit(peek_char())) ++index_;
  }
  if (!at_end() && (peek_char() == 'e' || peek_char() == 'E')) {
    is_float = true;
    ++index_;
    if (!at_end() && (peek_char() == '+' || peek_char() == '-')) ++index_;
    if (at_end()) return fail("EOF while parsing a value", peek_position());
    if (!is_digit(peek_char())) return fail("invalid number", peek_position());
    while (!at_end() && is_digit(peek_char())) ++index_;
  }
  if (!out) return true;

  const char* first = text_.data() + start;
  const char* last = text_.data() + index_;
  if (!is_float) {
    if (negative) {
      int64_t i = 0;
      if (std::from_chars(first, last, i).ec == std::errc()) {
        // "-0" has no signed integer form; it is the float -0.0.
        *out = i == 0 ? Value(-0.0) : Value(i);
        return true;
      }
    } else {
      uint64_t u = 0;
      if (std::from_chars(first, last, u).ec == std::errc()) {
        *out = Value(u);
        return true;
      }
    }
    // Beyond 64 bits: the nearest f64, like any other number text.
  }
  double d = 0;
  // from_chars reports out of range for both overflow and underflow. rounds_to_infinity decides
  // which, and only overflow fails.
  if (std::from_chars(first, last, d).ec == std::errc::result_out_of_range) {
    if (rounds_to_infinity(text_.substr(start, index_ - start))) {
      return fail("number out of range", index_);
    }
    // Underflow keeps the sign of the text: "-1e-400" gives -0.0.
    d = negative ? -0.0 : 0.0;
  }
  *out = Value(d);
  return true;
}

// Copies runs of plain bytes in one append, stopping at a quote, a backslash or a control byte.
// Bytes of 0x80 and above pass through without UTF-8 checks.
bool Reader::read_string(std::string* out) {
  for (;;) {
    const std::size_t run = index_;
    while (index_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (out) out->append(text_.data() + run, index_ - run);
    // An unterminated string reports the end of the text as its position.
    if (at_end()) return fail("EOF while parsing a string", text_.size());

    const char c = text_[index_++];
    if (c == '"') return true;
    if (c != '\\') {
      // A raw byte below 0x20 cannot appear inside a string; it must be escaped.
      return fail("control character (\\u0000-\\u001F) found while parsing a string", index_);
    }
    if (at_end()) return fail("EOF while parsing a string", index_);
    const char escape = text_[index_++];
    char plain = 0;
    switch (escape) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u':
        if (!read_unicode_escape(out)) return false;
        // `continue` skips the append below, because read_unicode_escape appends its own bytes.
        continue;
      default: return fail("invalid escape", index_);
    }
    if (out) *out += plain;
  }
}

bool Reader::read_hex4(unsigned& unit) {
  // With fewer than four characters left, the index moves to the end so the error points there.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return fail("EOF while parsing a string", index_);
  }
  const std::size_t begin = index_;
  // The index moves past all four characters before they are checked, so a bad digit reports the
  // position after the escape.
  index_ += 4;
  unit = 0;
  for (std::size_t k = begin; k < begin + 4; ++k) {
    const int v = hex_value(text_[k]);
    if (v < 0) return fail("invalid escape", index_);
    unit = unit * 16 + static_cast<unsigned>(v);
  }
  return true;
}

bool Reader::read_unicode_escape(std::string* out) {
  unsigned unit = 0;
  if (!read_hex4(unit)) return false;
  if (!out) return true;  // skipped text is never decoded, so pairing is moot
  // A low surrogate cannot start a pair, so it is rejected on its own.
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    return fail("lone leading surrogate in hex escape", index_);
  }
  uint32_t cp = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    for (char expected : {'\\', 'u'}) {
      if (at_end()) return fail("EOF while parsing a string", index_);
      if (text_[index_++] != expected) return fail("unexpected end of hex escape", index_);
    }
    unsigned low = 0;
    if (!read_hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) {
      return fail("lone leading surrogate in hex escape", index_);
    }
    cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(*out, cp);
  return true;
}

// For a container this returns the empty Value with its bracket still unread; read_value then
// fills it.
bool Reader::next_value(Value& out) {
  Start start;
  return start_value(&out, start);
}

bool Reader::read_value(Value& out) {
  if (!next_value(out)) return false;
  if (out.is_array() || out.is_object()) return read_container(out);
  return true;
}

// `first` tells the step functions not to expect a comma before the first item.
bool Reader::read_container(Value& out) {
  bool first = true;
  if (out.is_array()) {
    if (!begin_array()) return false;
    for (;;) {
      const Step step = array_step(first);
      if (step == Step::Error) return false;
      if (step == Step::End) break;
      Value item;
      if (!read_value(item)) return false;
      out.as_array().push_back(std::move(item));
    }
    return end_array();
  }
  if (!begin_object()) return false;
  std::string key;
  for (;;) {
    const Step step = object_step(first, key);
    if (step == Step::Error) return false;
    if (step == Step::End) break;
    if (!object_colon()) return false;
    Value item;
    if (!read_value(item)) return false;
    // A repeated key keeps its last value.
    out.as_object().insert_or_assign(std::move(key), std::move(item));
  }
  return end_object();
}

// Walks the same grammar and depth checks as read_value without building values; object keys are
// passed over via a null key.
bool Reader::skip_value() {
  Start start;
  if (!start_value(nullptr, start)) return false;
  if (start == Start::Scalar) return true;
  const bool array = start == Start::Sequence;
  if (!(array ? begin_array() : begin_object())) return false;
  bool first = true;
  for (;;) {
    const Step step = array ? array_step(first) : object_step_impl(first, nullptr);
    if (step == Step::Error) return false;
    if (step == Step::End) break;
    if (!array && !object_colon()) return false;
    if (!skip_value()) return false;
  }
  return array ? end_array() : end_object();
}

bool Reader::begin_array() {
  // The depth check comes before the bracket is consumed, so the error points at the bracket.
  if (depth_ >= kMaxDepth) return fail("recursion limit exceeded", peek_position());
  ++depth_;
  ++index_;
  return true;
}

// End is returned with ']' unread; end_array consumes it. "[1,]" fails as a trailing comma and "[1
// 2]" as a missing `,` or `]`.
Reader::Step Reader::array_step(bool& first) {
  skip_ws();
  if (at_end()) {
    fail("EOF while parsing a list", peek_position());
    return Step::Error;
  }
  const char c = peek_char();
  if (c == ']') return Step::End;
  if (first) {
    first = false;
    return Step::Item;
  }
  if (c != ',') {
    fail("expected `,` or `]`", peek_position());
    return Step::Error;
  }
  ++index_;
  skip_ws();
  if (at_end()) {
    fail("EOF while parsing a value", peek_position());
    return Step::Error;
  }
  if (peek_char() == ']') {
    fail("trailing comma", peek_position());
    return Step::Error;
  }
  return Step::Item;
}

// Reached only after array_step returned End, so the normal case finds ']'. The other branches
// only choose which error message to report.
bool Reader::end_array() {
  --depth_;
  skip_ws();
  if (at_end()) return fail("EOF while parsing a list", peek_position());
  const char c = peek_char();
  if (c == ']') {
    ++index_;
    return true;
  }
  if (c == ',') {
    ++index_;
    skip_ws();
    if (!at_end() && peek_char() == ']') return fail("trailing comma", peek_position());
  }
  return fail("trailing characters", peek_position());
}

bool Reader::begin_object() {
  if (depth_ >= kMaxDepth) return fail("recursion limit exceeded", peek_position());
  ++depth_;
  ++index_;
  return true;
}

Reader::Step Reader::object_step(bool& first, std::string& key) {
  key.clear();
  return object_step_impl(first, &key);
}

// A null key reads the key string to validate it without keeping it. After a comma, a key must
// follow, so "{"a":1,}" fails as a trailing comma.
Reader::Step Reader::object_step_impl(bool& first, std::string* key) {
  skip_ws();
  if (at_end()) {
    fail("EOF while parsing an object", peek_position());
    return Step::Error;
  }
  char c = peek_char();
  if (c == '}') return Step::End;
  if (first) {
    first = false;
  } else if (c == ',') {
    ++index_;
    skip_ws();
    if (at_end()) {
      fail("EOF while parsing a value", peek_position());
      return Step::Error;
    }
    c = peek_char();
    if (c == '}') {
      fail("trailing comma", peek_position());
      return Step::Error;
    }
  } else {
    fail("expected `,` or `}`", peek_position());
    return Step::Error;
  }
  if (c != '"') {
    fail("key must be a string", peek_position());
    return Step::Error;
  }
  ++index_;
  // The opening quote is consumed here; read_string reads through the closing one.
  return read_string(key) ? Step::Item : Step::Error;
}

bool Reader::object_colon() {
  skip_ws();
  if (at_end()) return fail("EOF while parsing an object", peek_position());
  if (peek_char() != ':') return fail("expected `:`", peek_position());
  ++index_;
  return true;
}

bool Reader::end_object() {
  --depth_;
  skip_ws();
  if (at_end()) return fail("EOF while parsing an object", peek_position());
  const char c = peek_char();
  if (c == '}') {
    ++index_;
    return true;
  }
  return fail(c == ',' ? "trailing comma" : "trailing characters", peek_position());
}

bool Reader::finish() {
  // Only whitespace may follow the top-level value.
  skip_ws();
  if (!at_end()) return fail("trailing characters", peek_position());
  return true;
}

bool Reader::invalid_type(const Value& found, std::string_view expected) {
  // index_ sits just after the value that was read, so the error points there.
  return fail("invalid type: " + describe(found) + ", expected " + std::string(expected), index_);
}

bool Reader::invalid_value(const Value& found, std::string_view expected) {
  return fail("invalid value: " + describe(found) + ", expected " + std::string(expected), index_);
}

bool Reader::fail_here(std::string description) { return fail(std::move(description), index_); }

bool read_f32(Reader& reader, float& out) {
  Value v;
  if (!reader.next_value(v)) return false;
  // Any number kind is accepted and then narrowed by as_f32.
  if (!v.is_number()) return reader.invalid_type(v, "f32");
  out = v.as_f32();
  return true;
}

// Fills `error` only on failure. Then `out` may hold a partly built value, since containers are
// filled as they are read.
bool parse(std::string_view text, Value& out, std::string& error) {
  Reader reader(text);
  if (reader.read_value(out) && reader.finish()) return true;
  error = reader.error_message();
  return false;
}

}  // namespace vesko::json
