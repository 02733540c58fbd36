/*
 * Tests how Params reads settings and how parse_init_message checks the init message. Params reads
 * any JSON number through f64 into a float, takes only booleans for flags and strings for text,
 * and falls back to the setting's default otherwise. An effect is enabled when its switch is not
 * true and its amount is positive. The init message has an object form with required width, height
 * and params, plus optional lut, first-frame, lut-size and pixel-format. Its array form has three
 * or four elements. Each refusal carries an exact message and a line and column.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/vignette.h"
#include "json/reader.h"
#include "params/init_message.h"
#include "params/params.h"

namespace vesko {
namespace {

// Expected value for numbers that overflow float, such as 1e39.
const float kInf = std::numeric_limits<float>::infinity();

// Text that is not an object yields a default Params. A parse failure is recorded, and the test
// goes on.
Params params_from(const std::string& text) {
  json::Value v;
  std::string error;
  EXPECT_TRUE(json::parse(text, v, error)) << text << ": " << error;
  return v.is_object() ? Params(v.as_object()) : Params();
}

// On failure a default InitMessage is returned, so the caller's field checks still run after the
// recorded failure.
InitMessage init_ok(const std::string& text) {
  std::string error;
  std::optional<InitMessage> msg = parse_init_message(text, error);
  EXPECT_TRUE(msg.has_value()) << text << ": " << error;
  return msg.value_or(InitMessage{});
}

// Expects refusal and returns the message, which includes the position.
std::string init_error(const std::string& text) {
  std::string error;
  EXPECT_FALSE(parse_init_message(text, error).has_value()) << text;
  return error;
}

// Integers, floats and negatives all convert, and 5000 shows the {0, 1} argument does not clamp.
// 16777217 rounds to 16777216 on the way to float. Strings, booleans, null, containers and a
// missing key all give the 0.25 default.
TEST(Params, NumTakesAnyNumberThroughF64) {
  struct Row {
    std::string json;
    float expected;  // with default 0.25
  };
  const std::vector<Row> rows = {
      {R"({"v": 1})", 1.0f},
      {R"({"v": 2.5})", 2.5f},
      {R"({"v": -3})", -3.0f},
      {R"({"v": 5000})", 5000.0f},  // no clamping
      {R"({"v": -1.5})", -1.5f},
      {R"({"v": 16777217})", 16777216.0f},
      // 2^60 + 2^36 + 1 is a tie once in f64, so it lands on 2^60, not 2^60 + 2^37.
      {R"({"v": 1152921573326323713})", 1152921504606846976.0f},
      {R"({"v": 1e39})", kInf},
      {R"({"v": -1e39})", -kInf},
      {R"({"v": "0.5"})", 0.25f},
      {R"({"v": true})", 0.25f},
      {R"({"v": null})", 0.25f},
      {R"({"v": [1]})", 0.25f},
      {R"({"v": {"v": 1}})", 0.25f},
      {R"({})", 0.25f},
  };
  for (const Row& row : rows) {
    // The setting is built inline, so only the "v" key and the 0.25 default matter to these rows.
    EXPECT_EQ(params_from(row.json).num(number_setting("v", 0.25f, {0, 1}, "")), row.expected) << row.json;
  }
}

// flag uses only the JSON booleans; "true", 1 and null fall back to whichever default is given.
// text uses only strings, so the empty string replaces "dflt" but the number 1 does not.
TEST(Params, FlagAndTextAcceptOnlyTheirKind) {
  struct Row {
    std::string json;
    bool flag_default_false;
    bool flag_default_true;
    std::string text;  // with default "dflt"
  };
  const std::vector<Row> rows = {
      {R"({"v": true})", true, true, "dflt"},    {R"({"v": false})", false, false, "dflt"},
      {R"({"v": "true"})", false, true, "true"}, {R"({"v": 1})", false, true, "dflt"},
      {R"({"v": null})", false, true, "dflt"},   {R"({"v": ""})", false, true, ""},
      {R"({"v": ["x"]})", false, true, "dflt"},  {R"({})", false, true, "dflt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const Params p = params_from(row.json);
    EXPECT_EQ(p.flag(boolean_setting("v", false, "")), row.flag_default_false);
    EXPECT_EQ(p.flag(boolean_setting("v", true, "")), row.flag_default_true);
    EXPECT_EQ(p.text(string_setting("v", "dflt", nullptr, "")), row.text);
  }
}

// The all-true row for "{}" shows every default amount is positive. A string amount or a
// non-boolean switch falls back to its default, so nothing changes. -0.0 is not positive, and
// neither is 1e-50 once it becomes 0 in float. 1e39 becomes infinity, which is positive. In the
// last row bloom stays on because only its neighbours are switched off.
TEST(Params, EffectsNeedNoSwitchAndAPositiveAmount) {
  struct Row {
    std::string json;
    bool bloom, grain, halation, vignette, aberration;
  };
  const std::vector<Row> rows = {
      {R"({})", true, true, true, true, true},
      {R"({"bloom-amount": "0.5"})", true, true, true, true, true},
      {R"({"no-bloom": "true", "no-grain": 1})", true, true, true, true, true},
      {R"({"no-bloom": true, "bloom-amount": 5})", false, true, true, true, true},
      {R"({"no-bloom": false, "bloom-amount": 0})", false, true, true, true, true},
      {R"({"grain-iso": 0})", true, false, true, true, true},
      {R"({"vignette-amount": -0.2})", true, true, true, false, true},
      {R"({"vignette-amount": -0.0})", true, true, true, false, true},
      // Too small for f32: it becomes 0, which is not positive.
      {R"({"halation-amount": 1e-50})", true, true, false, true, true},
      {R"({"aberration": 0.01, "halation-amount": 1e39})", true, true, true, true, true},
      {R"({"no-grain": true, "no-halation": true, "no-vignette": true, "no-aberration": true})", true, false,
       false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const Params p = params_from(row.json);
    EXPECT_EQ(bloom::enabled(p), row.bloom);
    EXPECT_EQ(grain::enabled(p), row.grain);
    EXPECT_EQ(halation::enabled(p), row.halation);
    EXPECT_EQ(vignette::enabled(p), row.vignette);
    EXPECT_EQ(aberration::enabled(p), row.aberration);
  }
  // JSON text has no NaN, so Params is built directly from a json::Object. A NaN amount fails the
  // positive check.
  EXPECT_FALSE(bloom::enabled(Params(json::Object{{"bloom-amount", json::Value(std::nan(""))}})));
}

// Scalars of the wrong type are reported at their last byte: {"width": 1920.0 gives column 16.
// Containers are reported just before their opening bracket: {"width": [1] gives column 10. A
// duplicate is reported after the key and any following spaces, before the colon. For {"width": 1,
// "width" : 2} that is column 21, while the key's closing quote is at 20.
TEST(InitMessage, ErrorsCarryExactPositions) {
  // This prefix is 45 bytes long, so the 127 brackets appended after it end at column 172. The
  // object counts as one level, so the last bracket is the 128th.
  const std::string deep_prefix = R"({"width": 1, "height": 1, "params": {}, "x": )";
  const std::vector<std::pair<std::string, std::string>> rows = {
      // End of input in each kind of place.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {R"({"width": 1)", "EOF while parsing an object at line 1 column 11"},
      {R"({"wid)", "EOF while parsing a string at line 1 column 5"},
      {R"({"\u12)", "EOF while parsing a string at line 1 column 6"},
      // Container-level errors, after the closing check.
      {"{}", "missing field `width` at line 1 column 2"},
      {R"({"height": 1})", "missing field `width` at line 1 column 13"},
      {R"({"width": 1, "height": 2})", "missing field `params` at line 1 column 25"},
      {R"({"width": 1, "width" : 2})", "duplicate field `width` at line 1 column 21"},
      {R"({"lut": null, "lut": []})", "duplicate field `lut` at line 1 column 19"},
      {R"({"params": {}, "params": {}})", "duplicate field `params` at line 1 column 23"},
      {"[]", "invalid length 0, expected struct InitMessage with 4 elements at line 1 column 2"},
      {"[1, 2]", "invalid length 2, expected struct InitMessage with 4 elements at line 1 column 6"},
      // Wrong kinds, for each expectation.
      {"5", "invalid type: integer `5`, expected struct InitMessage at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct InitMessage at line 1 column 3"},
      {"null", "invalid type: null, expected struct InitMessage at line 1 column 4"},
      {"  true", "invalid type: boolean `true`, expected struct InitMessage at line 1 column 6"},
      {R"({"width": 1920.0, "height": 1080, "params": {}})",
       "invalid type: floating point `1920.0`, expected u32 at line 1 column 16"},
      {R"({"width": 1e3})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 13"},
      {R"({"width": -0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 12"},
      {R"({"width": "1920"})", "invalid type: string \"1920\", expected u32 at line 1 column 16"},
      {R"({"width": [1]})", "invalid type: sequence, expected u32 at line 1 column 10"},
      {R"({"width": {}})", "invalid type: map, expected u32 at line 1 column 10"},
      {R"({"width": 1, "height": null})", "invalid type: null, expected u32 at line 1 column 27"},
      {R"({"width": 1920, "height": 1080, "params": null})",
       "invalid type: null, expected a map at line 1 column 46"},
      {R"({"params": 5})", "invalid type: integer `5`, expected a map at line 1 column 12"},
      {R"({"params": [1]})", "invalid type: sequence, expected a map at line 1 column 11"},
      {R"({"lut": {}})", "invalid type: map, expected a sequence at line 1 column 8"},
      {R"({"lut": true})", "invalid type: boolean `true`, expected a sequence at line 1 column 12"},
      {R"({"lut": "a\tb"})", "invalid type: string \"a\\tb\", expected a sequence at line 1 column 14"},
      {R"({"lut": [0, false]})", "invalid type: boolean `false`, expected f32 at line 1 column 17"},
      {R"({"lut": ["1"]})", "invalid type: string \"1\", expected f32 at line 1 column 12"},
      {R"({"lut": [[0]]})", "invalid type: sequence, expected f32 at line 1 column 9"},
      {R"({"width": -1, "height": 1, "params": {}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"width": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
      // Syntax.
      {"[1, 2, {}, null, 5]", "trailing characters at line 1 column 18"},
      {R"({"width":1,"height":1,"params":{}} x)", "trailing characters at line 1 column 36"},
      {R"({"a": )" + std::string(127, '['), "recursion limit exceeded at line 1 column 133"},
      {deep_prefix + std::string(127, '['), "recursion limit exceeded at line 1 column 172"},
      {R"({"width" 1})", "expected `:` at line 1 column 10"},
      {R"({"lut": [1 2]})", "expected `,` or `]` at line 1 column 12"},
      {R"({"width": 1 "height": 2})", "expected `,` or `}` at line 1 column 13"},
      {R"({"lut": nul})", "expected ident at line 1 column 12"},
      {"\xC2\xA0{}", "expected value at line 1 column 1"},
      {R"({"width": })", "expected value at line 1 column 11"},
      {R"({"a\x": 1})", "invalid escape at line 1 column 5"},
      {R"({"width": 01})", "invalid number at line 1 column 12"},
      {R"({"width": -x})", "invalid number at line 1 column 12"},
      {R"({"width": 1e999})", "number out of range at line 1 column 15"},
      {R"({"params": {"a": 1e400}})", "number out of range at line 1 column 22"},
      {"{\"a\tb\": 1}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"{width: 1}", "key must be a string at line 1 column 2"},
      {R"({"width": 1, 5})", "key must be a string at line 1 column 14"},
      {R"({"\udc00": 1})", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"({"params": {"\ud800\u0041": 1}})", "lone leading surrogate in hex escape at line 1 column 25"},
      {R"({"width": 1,})", "trailing comma at line 1 column 13"},
      {"[1, 2, {},]", "trailing comma at line 1 column 11"},
      {R"({"x": [1,]})", "trailing comma at line 1 column 10"},
      {R"({"\ud800x"})", "unexpected end of hex escape at line 1 column 9"},
      // Lines and columns across line breaks.
      {"{\n  \"width\": 1,\n  \"height\": true\n}",
       "invalid type: boolean `true`, expected u32 at line 3 column 16"},
      {"{\n", "EOF while parsing an object at line 2 column 0"},
  };
  // Each row must give both the same message and the same position.
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(init_error(text), expected);
  }
}

// Keys may come in any order. A null lut gives nullopt, while [] gives an empty vector. The array
// form accepts three elements, or a fourth that is null or a list. In the deep row, the object
// plus 126 arrays makes 127 levels, which is at the limit and not past it.
TEST(InitMessage, AcceptsObjectAndArrayForms) {
  struct Row {
    std::string text;
    uint32_t width, height;
    // std::optional keeps an absent or null lut apart from an empty one.
    std::optional<std::vector<float>> lut;
  };
  const std::string deep_prefix = R"({"width": 1, "height": 2, "params": {}, "x": )";
  const std::vector<Row> rows = {
      {R"({"width": 1920, "height": 1080, "params": {}})", 1920, 1080, std::nullopt},
      {R"({"width": 4294967295, "height": 0, "params": {}, "lut": null})", 4294967295u, 0, std::nullopt},
      {R"({"lut": [], "params": {}, "height": 2, "width": 1})", 1, 2, std::vector<float>{}},
      {R"({"width": 1, "height": 2, "params": {}, "lut": [0, 0.5, 1]})", 1, 2,
       std::vector<float>{0.0f, 0.5f, 1.0f}},
      // Straight to f32: 2^60 + 2^36 + 1 rounds up to 2^60 + 2^37.
      {R"({"width": 1, "height": 2, "params": {},
           "lut": [1152921573326323713, -1, 1e39, -1e39, 16777217]})",
       1, 2,
       std::vector<float>{std::ldexp(1.0f, 60) + std::ldexp(1.0f, 37), -1.0f, kInf, -kInf, 16777216.0f}},
      // Unknown keys are checked for syntax only and dropped.
      {R"({"x": {"y": [1, "\ud800", 1e999, {}]}, "width": 1, "height": 2, "params": {},
           "zz": null})",
       1, 2, std::nullopt},
      {deep_prefix + std::string(126, '[') + std::string(126, ']') + "}", 1, 2, std::nullopt},
      {" \n[640, 480, {}]\t", 640, 480, std::nullopt},
      {"[640, 480, {}, null]", 640, 480, std::nullopt},
      {"[640, 480, {}, [0.25]]", 640, 480, std::vector<float>{0.25f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const InitMessage msg = init_ok(row.text);
    EXPECT_EQ(msg.width, row.width);
    EXPECT_EQ(msg.height, row.height);
    // Comparing optionals checks presence as well as every element.
    EXPECT_EQ(msg.lut, row.lut);
  }
}

// first-frame defaults to 1 when it is absent and in the array form. As with width, a whole float
// such as 2e0 is refused, and so are values past u32. head is 40 bytes, so "first-frame": "7" ends
// at column 58.
TEST(InitMessage, FirstFrameIsAnOptionalU32OfTheObjectForm) {
  const std::string head = R"({"width": 1, "height": 2, "params": {}, )";
  const std::vector<std::pair<std::string, uint32_t>> accepted = {
      {R"({"width": 1, "height": 2, "params": {}})", 1},
      {head + R"("first-frame": 1})", 1},
      {head + R"("first-frame": 0})", 0},
      {head + R"("first-frame": 49, "lut": null})", 49},
      {R"({"first-frame": 4294967295, "width": 1, "height": 2, "params": {}})", 4294967295u},
      {"[1, 2, {}]", 1},
  };
  for (const auto& [text, first_frame] : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(init_ok(text).first_frame, first_frame);
  }
  // The same descriptions and positions as for the frame size.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {head + R"("first-frame": "7"})", "invalid type: string \"7\", expected u32 at line 1 column 58"},
      {head + R"("first-frame": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 57"},
      {head + R"("first-frame": 1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 58"},
      {head + R"("first-frame": 2e0})",
       "invalid type: floating point `2.0`, expected u32 at line 1 column 58"},
      {head + R"("first-frame": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 65"},
      {head + R"("first-frame": null})", "invalid type: null, expected u32 at line 1 column 59"},
      {head + R"("first-frame": true})", "invalid type: boolean `true`, expected u32 at line 1 column 59"},
      {head + R"("first-frame": 1, "first-frame": 2})", "duplicate field `first-frame` at line 1 column 71"},
      // The array form keeps its four elements: a fifth is not a first frame.
      {"[1, 2, {}, null, 5]", "trailing characters at line 1 column 18"},
      {"[1, 2]", "invalid length 2, expected struct InitMessage with 4 elements at line 1 column 6"},
  };
  for (const auto& [text, expected] : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(init_error(text), expected);
  }
}

// lut-size defaults to 33, including in the array form, and must be an integer from 2 to 64. For
// {"lut-size": 1}, the value 1 sits at column 53 after the 40-byte head.
TEST(InitMessage, LutSizeIsAnOptionalLatticeOfTheObjectForm) {
  const std::string head = R"({"width": 1, "height": 2, "params": {}, )";
  const std::vector<std::pair<std::string, uint32_t>> accepted = {
      {R"({"width": 1, "height": 2, "params": {}})", 33},
      {head + R"("lut-size": 2})", 2},
      {head + R"("lut-size": 17, "lut": null})", 17},
      {head + R"("lut-size": 64})", 64},
      {"[1, 2, {}, null]", 33},
  };
  for (const auto& [text, lut_size] : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(init_ok(text).lut_size, lut_size);
  }
  const std::vector<std::pair<std::string, std::string>> refused = {
      {head + R"("lut-size": 1})",
       "invalid value: integer `1`, expected a lattice size from 2 to 64 at line 1 column 53"},
      {head + R"("lut-size": 65})",
       "invalid value: integer `65`, expected a lattice size from 2 to 64 at line 1 column 54"},
      {head + R"("lut-size": -3})",
       "invalid value: integer `-3`, expected a lattice size from 2 to 64 at line 1 column 54"},
      {head + R"("lut-size": 16.5})",
       "invalid type: floating point `16.5`, expected a lattice size from 2 to 64 at line 1 column 56"},
      {head + R"("lut-size": "17"})",
       "invalid type: string \"17\", expected a lattice size from 2 to 64 at line 1 column 56"},
      {head + R"("lut-size": 17, "lut-size": 17})", "duplicate field `lut-size` at line 1 column 66"},
  };
  for (const auto& [text, expected] : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(init_error(text), expected);
  }
}

// Only the names themselves: case, spaces and ffmpeg's other layouts are refused.
TEST(InitMessage, PixelFormatIsAnOptionalNameOfTheObjectForm) {
  // pixel-format defaults to Rgba and accepts exactly "rgba" or "rgba64le". It may sit beside
  // other optional keys such as first-frame.
  const std::string head = R"({"width": 1, "height": 2, "params": {}, )";
  const std::vector<std::pair<std::string, PixelFormat>> accepted = {
      {R"({"width": 1, "height": 2, "params": {}})", PixelFormat::Rgba},
      {head + R"("pixel-format": "rgba"})", PixelFormat::Rgba},
      {head + R"("pixel-format": "rgba64le", "first-frame": 3})", PixelFormat::Rgba64le},
      {"[1, 2, {}, null]", PixelFormat::Rgba},
  };
  for (const auto& [text, format] : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(init_ok(text).pixel_format, format);
  }
  // Each refusal appends its column to this common text. For the empty string that is 58, the
  // closing quote of "".
  const std::string expected = R"(expected a pixel format, "rgba" or "rgba64le" at line 1 column )";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {head + R"("pixel-format": "rgb48le"})", "invalid value: string \"rgb48le\", " + expected + "65"},
      {head + R"("pixel-format": "RGBA64LE"})", "invalid value: string \"RGBA64LE\", " + expected + "66"},
      {head + R"("pixel-format": "rgba64be"})", "invalid value: string \"rgba64be\", " + expected + "66"},
      {head + R"("pixel-format": ""})", "invalid value: string \"\", " + expected + "58"},
      {head + R"("pixel-format": 16})", "invalid type: integer `16`, " + expected + "58"},
      {head + R"("pixel-format": null})", "invalid type: null, " + expected + "60"},
      {head + R"("pixel-format": "rgba", "pixel-format": "rgba"})",
       "duplicate field `pixel-format` at line 1 column 78"},
  };
  for (const auto& [text, message] : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(init_error(text), message);
  }
}

TEST(InitMessage, ParamsKeepEveryJsonValue) {
  const InitMessage msg = init_ok(
      R"({"width": 1, "height": 1, "params": {"bloom-amount": 0.5, "bloom-amount": 0.75,
          "u": 18446744073709551615, "i": -9223372036854775808, "big": 18446744073709551616,
          "z": -0, "s": "\u00e9", "nested": {"a": [null, true]}}})");
  const json::Object& values = msg.params.values();
  // Both "bloom-amount" entries are in the text, and num reads 0.75.
  EXPECT_EQ(msg.params.num(bloom::kAmount), 0.75f);  // the later duplicate wins
  EXPECT_EQ(values.at("u"), json::Value(UINT64_MAX));
  EXPECT_EQ(values.at("i"), json::Value(INT64_MIN));
  ASSERT_TRUE(values.at("big").is_f64());
  EXPECT_EQ(values.at("big").as_f64(), 18446744073709551616.0);
  ASSERT_TRUE(values.at("z").is_f64());
  EXPECT_TRUE(std::signbit(values.at("z").as_f64()));
  EXPECT_EQ(values.at("s").as_string(), "\xC3\xA9");
  EXPECT_EQ(values.at("nested"),
            json::Value(json::Object{{"a", json::Value(json::Array{json::Value(), json::Value(true)})}}));

  // Array form: the third element is the settings map.
  EXPECT_EQ(grain::enabled(init_ok(R"([2, 3, {"grain-iso": 0}])").params), false);
}

}  // namespace
}  // namespace vesko
