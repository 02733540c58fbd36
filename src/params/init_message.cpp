#include "params/init_message.h"

#include <cstdint>
#include <utility>

#include "json/reader.h"

namespace vesko {

namespace {

using json::Reader;
using json::Value;

constexpr const char* kStruct = "struct InitMessage";

bool read_u32(Reader& r, uint32_t& out) {
  Value v;
  if (!r.next_value(v)) return false;
  if (v.is_u64()) {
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
  if (!r.read_container(v)) return false;
  out = Params(std::move(v.as_object()));
  return true;
}

bool read_lut(Reader& r, std::optional<std::vector<float>>& out) {
  Value v;
  if (!r.next_value(v)) return false;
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
    if (!json::read_f32(r, f)) return false;
    table.push_back(f);
  }
  if (!r.end_array()) return false;
  out = std::move(table);
  return true;
}

bool read_object_form(Reader& r, InitMessage& msg) {
  if (!r.begin_object()) return false;
  bool seen_width = false, seen_height = false, seen_params = false, seen_lut = false;
  bool first = true;
  std::string key;
  for (;;) {
    const Reader::Step step = r.object_step(first, key);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) break;

    bool* seen = nullptr;
    if (key == "width") seen = &seen_width;
    else if (key == "height") seen = &seen_height;
    else if (key == "params") seen = &seen_params;
    else if (key == "lut") seen = &seen_lut;
    if (seen && *seen) {
      // Reported before the colon: the closing check then only skips white space.
      r.end_object();
      return r.fail_here("duplicate field `" + key + "`");
    }
    if (!r.object_colon()) return false;
    if (!seen) {
      if (!r.skip_value()) return false;
      continue;
    }
    *seen = true;
    bool ok = false;
    if (seen == &seen_width) ok = read_u32(r, msg.width);
    else if (seen == &seen_height) ok = read_u32(r, msg.height);
    else if (seen == &seen_params) ok = read_params(r, msg.params);
    else ok = read_lut(r, msg.lut);
    if (!ok) return false;
  }
  if (!r.end_object()) return false;
  if (!seen_width) return r.fail_here("missing field `width`");
  if (!seen_height) return r.fail_here("missing field `height`");
  if (!seen_params) return r.fail_here("missing field `params`");
  return true;
}

bool read_array_form(Reader& r, InitMessage& msg) {
  if (!r.begin_array()) return false;
  bool first = true;
  int count = 0;
  for (; count < 4; ++count) {
    const Reader::Step step = r.array_step(first);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) break;
    bool ok = false;
    switch (count) {
      case 0: ok = read_u32(r, msg.width); break;
      case 1: ok = read_u32(r, msg.height); break;
      case 2: ok = read_params(r, msg.params); break;
      default: ok = read_lut(r, msg.lut); break;
    }
    if (!ok) return false;
  }
  // The closing check comes first; an extra element fails it as trailing characters.
  const bool closed = r.end_array();
  if (count < 3) {
    return r.fail_here("invalid length " + std::to_string(count) + ", expected " + kStruct +
                       " with 4 elements");
  }
  return closed;
}

}  // namespace

std::optional<InitMessage> parse_init_message(std::string_view text, std::string& error) {
  Reader r(text);
  InitMessage msg;
  Value top;
  bool ok = r.next_value(top);
  if (ok) {
    if (top.is_object()) ok = read_object_form(r, msg);
    else if (top.is_array()) ok = read_array_form(r, msg);
    else ok = r.invalid_type(top, kStruct);
  }
  if (ok) ok = r.finish();
  if (!ok) {
    error = r.error_message();
    return std::nullopt;
  }
  return msg;
}

}  // namespace vesko
