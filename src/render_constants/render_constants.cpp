#include "render_constants/render_constants.h"

#include <atomic>
#include <utility>

#include "base/exit.h"
#include "json/reader.h"
#include "render_constants/render_json.h"

namespace vesko {

namespace {

using json::Reader;
using json::Value;

constexpr const char* kStruct = "struct RenderConstants";
constexpr int kFieldCount = 8;
// Declaration order: the order of the array form and of "missing field" checks.
constexpr const char* kFields[kFieldCount] = {
    "halationThreshold", "blurSigmaFactor", "halationChannelSigma", "halationPsf",
    "halationRing",      "referenceHeight", "fadeColorHues",        "fadeTintStrength"};

template <typename T, std::size_t N, typename ReadElement>
bool read_fixed(Reader& r, std::array<T, N>& out, ReadElement read_element) {
  const std::string expected = "an array of length " + std::to_string(N);
  Value v;
  if (!r.next_value(v)) return false;
  if (!v.is_array()) return r.invalid_type(v, expected);
  if (!r.begin_array()) return false;
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    const Reader::Step step = r.array_step(first);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) {
      r.end_array();
      return r.fail_here("invalid length " + std::to_string(i) + ", expected " + expected);
    }
    if (!read_element(r, out[i])) return false;
  }
  // A longer array fails here as trailing characters.
  return r.end_array();
}

template <std::size_t N>
bool read_f32_array(Reader& r, std::array<float, N>& out) {
  return read_fixed(r, out, json::read_f32);
}

bool read_hues(Reader& r, std::map<std::string, float, std::less<>>& out) {
  Value v;
  if (!r.next_value(v)) return false;
  if (!v.is_object()) return r.invalid_type(v, "a map");
  if (!r.begin_object()) return false;
  out.clear();
  bool first = true;
  std::string name;
  for (;;) {
    const Reader::Step step = r.object_step(first, name);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) break;
    if (!r.object_colon()) return false;
    float hue = 0;
    if (!json::read_f32(r, hue)) return false;
    out.insert_or_assign(std::move(name), hue);
  }
  return r.end_object();
}

bool read_field(Reader& r, int field, RenderConstants& c) {
  switch (field) {
    case 0: return read_f32_array(r, c.halationThreshold);
    case 1: return json::read_f32(r, c.blurSigmaFactor);
    case 2: return read_f32_array(r, c.halationChannelSigma);
    case 3: return read_fixed(r, c.halationPsf, read_f32_array<2>);
    case 4: return json::read_f32(r, c.halationRing);
    case 5: return json::read_f32(r, c.referenceHeight);
    case 6: return read_hues(r, c.fadeColorHues);
    default: return json::read_f32(r, c.fadeTintStrength);
  }
}

bool read_object_form(Reader& r, RenderConstants& c) {
  if (!r.begin_object()) return false;
  bool seen[kFieldCount] = {};
  bool first = true;
  std::string key;
  for (;;) {
    const Reader::Step step = r.object_step(first, key);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) break;
    int field = -1;
    for (int i = 0; i < kFieldCount; ++i) {
      if (key == kFields[i]) field = i;
    }
    if (field >= 0 && seen[field]) {
      // Reported before the colon: the closing check then only skips white space.
      r.end_object();
      return r.fail_here("duplicate field `" + key + "`");
    }
    if (!r.object_colon()) return false;
    if (field < 0) {
      if (!r.skip_value()) return false;
      continue;
    }
    seen[field] = true;
    if (!read_field(r, field, c)) return false;
  }
  if (!r.end_object()) return false;
  for (int i = 0; i < kFieldCount; ++i) {
    if (!seen[i]) return r.fail_here(std::string("missing field `") + kFields[i] + "`");
  }
  return true;
}

bool read_array_form(Reader& r, RenderConstants& c) {
  if (!r.begin_array()) return false;
  bool first = true;
  for (int i = 0; i < kFieldCount; ++i) {
    const Reader::Step step = r.array_step(first);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) {
      r.end_array();
      return r.fail_here("invalid length " + std::to_string(i) + ", expected " + kStruct +
                         " with 8 elements");
    }
    if (!read_field(r, i, c)) return false;
  }
  return r.end_array();
}

std::atomic<bool> g_loaded{false};

}  // namespace

std::optional<RenderConstants> parse_render_constants(std::string_view text, std::string& error) {
  Reader r(text);
  RenderConstants c;
  Value top;
  bool ok = r.next_value(top);
  if (ok) {
    if (top.is_object()) ok = read_object_form(r, c);
    else if (top.is_array()) ok = read_array_form(r, c);
    else ok = r.invalid_type(top, kStruct);
  }
  if (ok) ok = r.finish();
  if (!ok) {
    error = r.error_message();
    return std::nullopt;
  }
  return c;
}

const RenderConstants& render_constants() {
  // A function-local static: initialised once under the runtime's guard, and later
  // calls read it without taking a lock.
  static const RenderConstants constants = [] {
    std::string error;
    std::optional<RenderConstants> parsed = parse_render_constants(render_json, error);
    if (!parsed) {
      // The document is built in; failing to read it is a defect of the build.
      fatal_internal("expected valid render.json constants: " + error);
    }
    g_loaded.store(true, std::memory_order_release);
    return std::move(*parsed);
  }();
  return constants;
}

bool render_constants_loaded() { return g_loaded.load(std::memory_order_acquire); }

}  // namespace vesko
