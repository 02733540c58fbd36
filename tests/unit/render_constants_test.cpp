/*
 * Checks the render-constants record in three ways: its built-in values, that render_constants()
 * hands every caller one shared instance, and how parse_render_constants reads text. The parser
 * must accept both an object with named fields and a positional array of eight values, and it must
 * skip keys it does not know. On a rejected input it must produce an exact message that ends with
 * a line and column. expect_builtin_values is shared so the built-in record and each parsed
 * document are held to the same numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "render_constants/render_constants.h"
#include "render_constants/render_json.h"

namespace vesko {
namespace {

// Floats are compared with exact equality, so a parsed document must round each decimal to the
// same float as these literals.
void expect_builtin_values(const RenderConstants& c) {
  EXPECT_EQ(c.halationThreshold, (std::array<float, 2>{0.65f, 0.75f}));
  EXPECT_EQ(c.blurSigmaFactor, 0.5f);
  EXPECT_EQ(c.halationChannelSigma, (std::array<float, 3>{1.0f, 0.62f, 0.38f}));
  EXPECT_EQ(c.halationPsf[0], (std::array<float, 2>{1.0f, 0.7f}));
  EXPECT_EQ(c.halationPsf[1], (std::array<float, 2>{2.6f, 0.3f}));
  EXPECT_EQ(c.halationRing, 1.0f);
  EXPECT_EQ(c.referenceHeight, 1080.0f);
  // The std::less<> comparator must match the record's map type exactly, and it is what lets the
  // string_view lookups below work without building a std::string.
  const std::map<std::string, float, std::less<>> hues = {
      {"warm", 30.0f}, {"green", 150.0f}, {"teal", 190.0f}, {"magenta", 300.0f}};
  EXPECT_EQ(c.fadeColorHues, hues);
  EXPECT_EQ(c.fadeTintStrength, 0.7f);
}

TEST(RenderConstants, BuiltInDocumentIsCarriedVerbatim) {
  // Pinning the exact byte count means any edit to the embedded document fails here until this
  // number is updated.
  EXPECT_EQ(render_json.size(), 309u);
  EXPECT_EQ(render_json.front(), '{');
}

TEST(RenderConstants, BuiltInValues) {
  const RenderConstants& c = render_constants();
  expect_builtin_values(c);

  // Hue names match exactly, through a string_view lookup.
  const std::string_view warm = "warm";
  ASSERT_NE(c.fadeColorHues.find(warm), c.fadeColorHues.end());
  EXPECT_EQ(c.fadeColorHues.find(warm)->second, 30.0f);
  EXPECT_EQ(c.fadeColorHues.find(std::string_view("neutral")), c.fadeColorHues.end());
  EXPECT_EQ(c.fadeColorHues.find(std::string_view("Warm")), c.fadeColorHues.end());
}

TEST(RenderConstants, OneRecordForTheWholeProcess) {
  // Eight threads fetch the record at the same time, and every address they see must equal the one
  // fetched afterwards.
  std::vector<const RenderConstants*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &render_constants(); });
  }
  for (std::thread& t : threads) t.join();
  for (const RenderConstants* p : seen) EXPECT_EQ(p, &render_constants());
}

TEST(RenderConstants, AcceptsBothFormsAndIgnoresUnknownKeys) {
  std::string error;
  std::string with_extra(render_json);
  // Inserting at index 1 places the extra keys just after the opening brace, and the trailing
  // comma keeps the object valid. The unknown values include an out-of-range number, a lone
  // surrogate escape and a near-miss key name, and each must be skipped without failing.
  with_extra.insert(1, R"("extra": [1e999, {"\udc00": 0}], "fadeColorHuesX": 1,)");
  std::optional<RenderConstants> parsed = parse_render_constants(with_extra, error);
  ASSERT_TRUE(parsed) << error;
  expect_builtin_values(*parsed);

  // The array form gives the eight fields by position, in the same order expect_builtin_values
  // checks them.
  parsed = parse_render_constants(
      R"([[0.65, 0.75], 0.5, [1, 0.62, 0.38], [[1, 0.7], [2.6, 0.3]], 1, 1080,
          {"warm": 29, "green": 150, "teal": 190, "magenta": 300, "warm": 30}, 0.7])",
      error);
  ASSERT_TRUE(parsed) << error;
  expect_builtin_values(*parsed);  // the repeated hue name keeps the later value
}

TEST(RenderConstants, ErrorsCarryExactPositions) {
  // Columns count from 1. For "{}" the missing field is reported at column 2, the closing brace.
  // An over-long array is reported as trailing characters at its first extra element: in "[1, 2,
  // 3]" the 3 sits at column 30.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"{}", "missing field `halationThreshold` at line 1 column 2"},
      {R"({"halationThreshold": [1, 2]})", "missing field `blurSigmaFactor` at line 1 column 29"},
      {R"({"halationRing": 1, "halationRing": 2})", "duplicate field `halationRing` at line 1 column 34"},
      {R"({"halationThreshold": [1]})",
       "invalid length 1, expected an array of length 2 at line 1 column 25"},
      {R"({"halationThreshold": [1, 2, 3]})", "trailing characters at line 1 column 30"},
      {R"({"halationThreshold": 1})",
       "invalid type: integer `1`, expected an array of length 2 at line 1 column 23"},
      {R"({"halationChannelSigma": [1, 2]})",
       "invalid length 2, expected an array of length 3 at line 1 column 31"},
      {R"({"halationPsf": [[1, 2], [3]]})",
       "invalid length 1, expected an array of length 2 at line 1 column 28"},
      {R"({"halationPsf": [1]})",
       "invalid type: integer `1`, expected an array of length 2 at line 1 column 18"},
      {R"({"blurSigmaFactor": null})", "invalid type: null, expected f32 at line 1 column 24"},
      {R"({"fadeColorHues": [1]})", "invalid type: sequence, expected a map at line 1 column 18"},
      {R"({"fadeColorHues": {"warm": "30"}})",
       "invalid type: string \"30\", expected f32 at line 1 column 31"},
      {"true", "invalid type: boolean `true`, expected struct RenderConstants at line 1 column 4"},
      {"[[1, 2], 0.5]",
       "invalid length 2, expected struct RenderConstants with 8 elements at line 1 column 13"},
      {R"([[1,2],0.5,[1,2,3],[[1,2],[3,4]],1,1080,{"warm":30},0.7,9])",
       "trailing characters at line 1 column 57"},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    std::string error;
    // Each row must be rejected, and the error text must match exactly.
    EXPECT_FALSE(parse_render_constants(text, error).has_value());
    EXPECT_EQ(error, expected);
  }
}

}  // namespace
}  // namespace vesko
