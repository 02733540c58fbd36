/*
 * Parses the render constants document into a RenderConstants through the shared record reader.
 * json::read_record checks the text against a fixed shape of eight field names and calls back with
 * each field's index, and read_field sends that index to the reader for the field's type.
 * Fixed-length arrays go through read_fixed, and the hue map accepts any keys.
 */
#include "render_constants/render_constants.h"

#include <utility>

#include "json/reader.h"
#include "json/record.h"

namespace vesko {

namespace {

using json::Reader;
using json::Value;

// Reads exactly N elements with read_element and stops at the first failure. For N=3 and a
// two-element array, the message is "invalid length 2, expected an array of length 3".
template <typename T, std::size_t N, typename ReadElement>
bool read_fixed(Reader& r, std::array<T, N>& out, ReadElement read_element) {
  const std::string expected = "an array of length " + std::to_string(N);
  Value v;
  if (!r.next_value(v)) return false;
  // A value of another type fails before the array is opened, and the error is reported against
  // the expected text.
  if (!v.is_array()) return r.invalid_type(v, expected);
  if (!r.begin_array()) return false;
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    const Reader::Step step = r.array_step(first);
    if (step == Reader::Step::Error) return false;
    if (step == Reader::Step::End) {
      // The result of closing is ignored, because the short length is the error that gets
      // reported.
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

// Replaces out with the object's entries, reading each value as f32. A key that appears twice
// keeps its last value, because insert_or_assign overwrites.
bool read_hues(Reader& r, std::map<std::string, float, std::less<>>& out) {
  Value v;
  if (!r.next_value(v)) return false;
  if (!v.is_object()) return r.invalid_type(v, "a map");
  if (!r.begin_object()) return false;
  // The map is cleared only after the value is known to be an object, so a type error leaves the
  // earlier contents in place.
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

// Field `field` in declaration order.
bool read_field(Reader& r, std::size_t field, RenderConstants& c) {
  // The indices follow the name order of the shape in parse_render_constants; default serves index
  // 7, the last name.
  switch (field) {
    case 0: return read_f32_array(r, c.halationThreshold);
    case 1: return json::read_f32(r, c.blurSigmaFactor);
    case 2: return read_f32_array(r, c.halationChannelSigma);
    // halationPsf is 2x2: the outer read_fixed reads two elements, and each of them is an inner
    // f32 array of length 2.
    case 3: return read_fixed(r, c.halationPsf, read_f32_array<2>);
    case 4: return json::read_f32(r, c.halationRing);
    case 5: return json::read_f32(r, c.referenceHeight);
    case 6: return read_hues(r, c.fadeColorHues);
    default: return json::read_f32(r, c.fadeTintStrength);
  }
}

}  // namespace

std::optional<RenderConstants> parse_render_constants(std::string_view text, std::string& error) {
  // Built once. The names are in RenderConstants' declaration order and must stay in step with
  // read_field's cases.
  static const json::RecordShape shape{
      "struct RenderConstants",
      {"halationThreshold", "blurSigmaFactor", "halationChannelSigma", "halationPsf", "halationRing",
       "referenceHeight", "fadeColorHues", "fadeTintStrength"},
      8};
  RenderConstants c;
  // Fields fill c in place through this callback, and c is returned only when the whole record
  // reads successfully.
  auto read = [&c](Reader& r, std::size_t field) { return read_field(r, field, c); };
  if (!json::read_record(text, shape, read, error)) return std::nullopt;
  return c;
}

}  // namespace vesko
