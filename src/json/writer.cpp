/*
 * Turns a Value tree into compact JSON text with no white space. to_text starts the recursive
 * write, which appends each kind in place; quoted escapes both string values and object keys.
 */
#include "json/writer.h"

#include <cmath>
#include <cstdio>

namespace vesko::json {
namespace {

// The recursion goes one level deeper for each nested array or object.
void write(const Value& value, std::string& out) {
  switch (value.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
    case Kind::UInt: out += std::to_string(value.as_u64()); break;
    case Kind::Int: out += std::to_string(value.as_i64()); break;
    case Kind::Float: {
      // JSON has no infinities or NaN; they are written as null, as other writers do.
      if (!std::isfinite(value.as_f64())) {
        out += "null";
        break;
      }
      char text[32];
      // %.17g gives 17 significant digits, enough for any double to read back unchanged: 0.1 is
      // written as 0.10000000000000001, and 2.0 as 2, which reads back as an integer.
      std::snprintf(text, sizeof text, "%.17g", value.as_f64());
      out += text;
      break;
    }
    case Kind::String: out += quoted(value.as_string()); break;
    case Kind::Sequence: {
      out += '[';
      const char* separator = "";
      for (const Value& item : value.as_array()) {
        out += separator;
        write(item, out);
        separator = ",";
      }
      out += ']';
      break;
    }
    case Kind::Map: {
      out += '{';
      const char* separator = "";
      // Members come out in the map's order, sorted by key bytes, whatever order they were
      // inserted in.
      for (const auto& [key, item] : value.as_object()) {
        out += separator;
        out += quoted(key);
        out += ':';
        write(item, out);
        separator = ",";
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(ch));
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string to_text(const Value& value) {
  std::string out;
  write(value, out);
  return out;
}

}  // namespace vesko::json
