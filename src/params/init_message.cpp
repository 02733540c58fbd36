/*
 * Parses the init message with json::read_record, which walks the object or array form against the
 * shape's seven field names and calls read_field with each field's index. Each reader consumes one
 * JSON value. A wrong kind of value is reported through invalid_type and an unacceptable value of
 * the right kind through invalid_value.
 */
#include "params/init_message.h"

#include <cstdint>
#include <string>
#include <utility>

#include "json/reader.h"
#include "json/record.h"

namespace vesko {

namespace {

using json::Reader;
using json::Value;

bool read_u32(Reader& r, uint32_t& out) {
  Value v;
  if (!r.next_value(v)) return false;
  if (v.is_u64()) {
    // 4294967296 is a value error, and so is -1 as an i64; 1.5, a string or null are type errors.
    if (v.as_u64() > UINT32_MAX) return r.invalid_value(v, "u32");
    out = static_cast<uint32_t>(v.as_u64());
    return true;
  }
  if (v.is_i64()) return r.invalid_value(v, "u32");
  return r.invalid_type(v, "u32");
}

bool read_params(Reader& r, Params& out) {
  Value v;
  if (!r.next_value(v)) return false;
  if (!v.is_object()) return r.invalid_type(v, "a map");
  // The object's members are read into v before it is moved into Params.
  if (!r.read_container(v)) return false;
  out = Params(std::move(v.as_object()));
  return true;
}

bool read_lut(Reader& r, std::optional<std::vector<float>>& out) {
  Value v;
  if (!r.next_value(v)) return false;
  // null leaves lut absent, while [] gives a present, empty table.
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!v.is_array()) return r.invalid_type(v, "a sequence");
  if (!r.begin_array()) return false;
  std::vector<float> table;
  bool first = true;
  for (;;) {
    const Reader::Step step = r.array_step(first);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) break;
    float f = 0;
    // Each element is narrowed to f32 by json::read_f32; a failed element ends the parse.
    if (!json::read_f32(r, f)) return false;
    table.push_back(f);
  }
  if (!r.end_array()) return false;
  out = std::move(table);
  return true;
}

bool read_lut_size(Reader& r, uint32_t& out) {
  static const std::string expected =
      "a lattice size from " + std::to_string(kMinLutSize) + " to " + std::to_string(kMaxLutSize);
  Value v;
  if (!r.next_value(v)) return false;
  // The range is inclusive: 2 and 64 pass, 1 or 65 is a value error, and "33" is a type error.
  if (v.is_u64() && v.as_u64() >= kMinLutSize && v.as_u64() <= kMaxLutSize) {
    out = static_cast<uint32_t>(v.as_u64());
    return true;
  }
  if (v.is_u64() || v.is_i64()) return r.invalid_value(v, expected);
  return r.invalid_type(v, expected);
}

bool read_pixel_format(Reader& r, PixelFormat& out) {
  // Built once from the table, e.g. `a pixel format, "rgba" or "rgba64le"`.
  static const std::string expected = [] {
    std::string names;
    for (const PixelFormatInfo& info : kPixelFormats) {
      names += (names.empty() ? "\"" : " or \"") + std::string(info.name) + "\"";
    }
    return "a pixel format, " + names;
  }();
  Value v;
  if (!r.next_value(v)) return false;
  if (!v.is_string()) return r.invalid_type(v, expected);
  // Names must match exactly, case included; an unknown string is a value error.
  if (auto format = pixel_format_named(v.as_string())) {
    out = *format;
    return true;
  }
  return r.invalid_value(v, expected);
}

}  // namespace

std::optional<InitMessage> parse_init_message(std::string_view text, std::string& error) {
  // "first-frame", "lut-size" and "pixel-format" are keys of the object form; the array
  // form keeps its four elements.
  static const json::RecordShape shape{
      "struct InitMessage",
      {"width", "height", "params", "lut", "first-frame", "lut-size", "pixel-format"},
      3,
      4};
  InitMessage msg;
  // Indices follow the shape's name order; the default branch is index 6, pixel-format.
  auto read_field = [&msg](Reader& r, std::size_t field) {
    switch (field) {
      case 0: return read_u32(r, msg.width);
      case 1: return read_u32(r, msg.height);
      case 2: return read_params(r, msg.params);
      case 3: return read_lut(r, msg.lut);
      case 4: return read_u32(r, msg.first_frame);
      case 5: return read_lut_size(r, msg.lut_size);
      default: return read_pixel_format(r, msg.pixel_format);
    }
  };
  if (!json::read_record(text, shape, read_field, error)) return std::nullopt;
  return msg;
}

}  // namespace vesko
