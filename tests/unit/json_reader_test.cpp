/*
 * Tests the JSON reader and Value. Numbers are sorted into UInt, Int or Float by their text and
 * range, and string escapes decode to UTF-8. Objects keep the later of repeated keys, and nesting
 * is limited to 127 levels. Syntax errors carry a line and column, while skip_value checks syntax
 * without building a value. describe gives the wording of found values, and to_f32 narrows to the
 * nearest float. parse_ok and parse_error wrap parse(text, v, error) in an expectation and return
 * the value or the error message.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"

namespace vesko::json {
namespace {

// After a failed parse this still returns the default Value, so the calling test keeps running and
// the failure is reported by the expectation.
Value parse_ok(const std::string& text) {
  Value v;
  std::string error;
  EXPECT_TRUE(parse(text, v, error)) << text << ": " << error;
  return v;
}

// The error text is returned for exact comparison; a successful parse yields whatever parse left
// in error.
std::string parse_error(const std::string& text) {
  Value v;
  std::string error;
  EXPECT_FALSE(parse(text, v, error)) << text;
  return error;
}

// Integers that fit u64 stay UInt, and negatives that fit i64 become Int. One step beyond either
// range, such as 2^64 or -2^63 - 1, becomes Float. "-0" is Float so that its sign survives, and
// any fraction or exponent makes a Float.
TEST(JsonReader, NumbersKeepTheirKind) {
  struct Row {
    std::string text;
    Kind kind;
    double value;  // compared for floats only
  };
  const std::vector<Row> rows = {
      {"0", Kind::UInt, 0},
      {"18446744073709551615", Kind::UInt, 0},
      {"-9223372036854775808", Kind::Int, 0},
      {"-1", Kind::Int, 0},
      {"18446744073709551616", Kind::Float, 18446744073709551616.0},
      {"-9223372036854775809", Kind::Float, -9223372036854775808.0},
      {"-0", Kind::Float, -0.0},
      {"1.0", Kind::Float, 1.0},
      {"1e2", Kind::Float, 100.0},
      {"1E+2", Kind::Float, 100.0},
      {"-2.5e-3", Kind::Float, -0.0025},
      {"0.1", Kind::Float, 0.1},
      // Correct rounding on the exact text, including long and subnormal inputs.
      {"2.2250738585072011e-308", Kind::Float, 2.2250738585072011e-308},
      {"3e-324", Kind::Float, 4.9406564584124654e-324},
      {"0.30000000000000000000000000000000000001", Kind::Float, 0.3},
      // Below the smallest subnormal: zero of the same sign, not an error.
      {"1e-400", Kind::Float, 0.0},
      {"-1e-400", Kind::Float, -0.0},
      {"0e99999", Kind::Float, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Value v = parse_ok(row.text);
    ASSERT_EQ(v.kind(), row.kind);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign is compared separately with signbit.
    if (row.kind == Kind::Float) {
      EXPECT_EQ(v.as_f64(), row.value);
      EXPECT_EQ(std::signbit(v.as_f64()), std::signbit(row.value));
    }
  }
  // The integer kinds hold the extremes exactly; a double could not hold UINT64_MAX.
  EXPECT_EQ(parse_ok("18446744073709551615").as_u64(), UINT64_MAX);
  EXPECT_EQ(parse_ok("-9223372036854775808").as_i64(), INT64_MIN);
}

TEST(JsonReader, StringsDecodeEscapes) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {R"("")", ""},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    const Value v = parse_ok(text);
    ASSERT_TRUE(v.is_string());
    EXPECT_EQ(v.as_string(), expected);
  }
}

// Leading and trailing space, tab, CR and LF are all accepted around the top-level value.
TEST(JsonReader, ContainersAndWhiteSpace) {
  const Value v = parse_ok(
      " \t\r\n{\"a\": [1, -2, 3.5, \"x\", null, true, false, {}, []],"
      " \"b\": 1, \"b\": {\"c\": 2}} \n");
  ASSERT_TRUE(v.is_object());
  const Array& a = v.find("a")->as_array();
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a[0], Value(1));
  EXPECT_EQ(a[1], Value(-2));
  EXPECT_EQ(a[2], Value(3.5));
  EXPECT_EQ(a[3], Value("x"));
  EXPECT_TRUE(a[4].is_null());
  EXPECT_EQ(a[5], Value(true));
  EXPECT_EQ(a[6], Value(false));
  EXPECT_TRUE(a[7].is_object() && a[7].as_object().empty());
  EXPECT_TRUE(a[8].is_array() && a[8].as_array().empty());
  // A repeated key keeps the later value.
  const Value* b = v.find("b");
  ASSERT_NE(b, nullptr);
  // The first "b" held 1. The later object replaces it, so find sees only {"c": 2}.
  EXPECT_EQ(*b, Value(Object{{"c", Value(2)}}));
  EXPECT_EQ(v.find("missing"), nullptr);

  // Deep copies are independent.
  Value copy = v;
  // The non-const copy gives mutable access through as_object and operator[], so clearing it must
  // leave the original's nine elements.
  copy.as_object()["a"].as_array().clear();
  EXPECT_EQ(v.find("a")->as_array().size(), 9u);
}

// The error column is that of the opening bracket that passes the limit. For arrays the 128th '['
// sits at column 128. Each "{\"k\":" is five bytes, so the 128th '{' starts at byte 127 * 5 + 1 =
// 636.
TEST(JsonReader, NestingLimitIs127Levels) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  parse_ok(nested(127));
  EXPECT_EQ(parse_error(nested(128)), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"k\":";
  parse_ok(objects + "1" + std::string(127, '}'));
  EXPECT_EQ(parse_error("{\"k\":" + objects + "1"), "recursion limit exceeded at line 1 column 636");
}

// End-of-input errors give the number of bytes read so far, as with "nul" at column 3. Other
// errors point at the offending byte, as with "nulL" at column 4. Range errors point at the
// number's last byte, as with "1e309" at column 5.
TEST(JsonReader, SyntaxErrorsWithPositions) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"  ]", "expected value at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulL", "expected ident at line 1 column 4"},
      {"trux", "expected ident at line 1 column 4"},
      {"fals", "EOF while parsing a value at line 1 column 4"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"00", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e309", "number out of range at line 1 column 5"},
      {"[-1.8e308]", "number out of range at line 1 column 9"},
      {"1" + std::string(400, '0'), "number out of range at line 1 column 401"},
      {"12 3", "trailing characters at line 1 column 4"},
      {"1x", "trailing characters at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800", "EOF while parsing a string at line 1 column 7"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\", "EOF while parsing a string at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1, ]", "trailing comma at line 1 column 5"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      // Columns count bytes of the current line before the position.
      {"[\n1,\n  x]", "expected value at line 3 column 3"},
      {"{\n", "EOF while parsing an object at line 2 column 0"},
      {"[1,\r\n2\n]\n\n,", "trailing characters at line 5 column 1"},
      {"\xC2\xA0{}", "expected value at line 1 column 1"},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_error(text), expected);
  }
}

// skip_value builds nothing, so out-of-range numbers and unpaired surrogates pass. Malformed
// escapes, control characters, trailing commas and the nesting limit are still refused.
TEST(JsonReader, SkippingChecksSyntaxOnly) {
  struct Row {
    std::string text;
    std::string error;  // empty: accepted
  };
  const std::vector<Row> rows = {
      // Nothing is built from skipped text, so range and pairing do not matter.
      {"[1e999, \"\\udc00\", \"\\ud800\", {\"k\": -1e400}] ", ""},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[\"\\u12x4\"]", "invalid escape at line 1 column 8"},
      {"[\"\x1f\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Reader r(row.text);
    // && runs finish only after a successful skip, and error_message reports whichever of the two
    // failed.
    const bool ok = r.skip_value() && r.finish();
    EXPECT_EQ(ok, row.error.empty());
    if (!ok) {
      EXPECT_EQ(r.error_message(), row.error);
    }
  }
}

TEST(JsonReader, DescribesFoundValues) {
  const std::vector<std::pair<Value, std::string>> rows = {
      {Value(), "null"},
      {Value(true), "boolean `true`"},
      {Value(false), "boolean `false`"},
      {Value(UINT64_MAX), "integer `18446744073709551615`"},
      {Value(INT64_MIN), "integer `-9223372036854775808`"},
      {Value(1920.0), "floating point `1920.0`"},
      {Value(1e3), "floating point `1000.0`"},
      {Value(-0.0), "floating point `-0.0`"},
      {Value(1e-7), "floating point `0.0000001`"},
      {Value(0.1), "floating point `0.1`"},
      {Value(1e21), "floating point `1000000000000000000000.0`"},
      {Value(std::string("a\"b\\c\n\r\t") + '\0' + "\x1b\x7f\x01 \xC3\xA9'"),
       "string \"a\\\"b\\\\c\\n\\r\\t\\0\\u{1b}\\u{7f}\\u{1} \xC3\xA9'\""},
      {Value(Array{Value(1)}), "sequence"},
      {Value(Object{}), "map"},
  };
  for (const auto& [value, expected] : rows) {
    EXPECT_EQ(describe(value), expected);
  }
}

// Rounds to nearest with ties to even. 16777217 = 2^24 + 1 lies halfway between 2^24 and 2^24 + 2,
// and goes to 2^24 because its significand is even. Magnitudes past the float range become
// infinity, and 1e-50 becomes zero.
TEST(JsonValue, NarrowsToNearestF32) {
  const float inf = std::numeric_limits<float>::infinity();
  const double flt_max = FLT_MAX;
  // The spacing of floats at FLT_MAX is 2^104, so FLT_MAX + 2^103 is the midpoint between FLT_MAX
  // and 2^128.
  const double half_ulp = std::ldexp(1.0, 103);
  const std::vector<std::pair<double, float>> rows = {
      {0.5, 0.5f},
      {16777217.0, 16777216.0f},  // tie to even
      {16777219.0, 16777220.0f},
      {flt_max, FLT_MAX},
      {flt_max + half_ulp / 2, FLT_MAX},
      {flt_max + half_ulp, inf},  // the tie rounds to the even neighbour, infinity
      {-(flt_max + half_ulp), -inf},
      {1e39, inf},
      {-1e39, -inf},
      {1e-50, 0.0f},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(to_f32(input), expected) << input;
  }
  EXPECT_TRUE(std::isnan(to_f32(std::nan(""))));

  // Integers go to f32 directly; rounding through f64 first could land elsewhere.
  const uint64_t u = (uint64_t{1} << 60) + (uint64_t{1} << 36) + 1;
  EXPECT_EQ(Value(u).as_f32(), std::ldexp(1.0f, 60) + std::ldexp(1.0f, 37));
  EXPECT_EQ(to_f32(Value(u).as_double()), std::ldexp(1.0f, 60));
  // INT64_MIN is -2^63, which a float holds exactly.
  EXPECT_EQ(Value(INT64_MIN).as_f32(), -std::ldexp(1.0f, 63));
}

}  // namespace
}  // namespace vesko::json
