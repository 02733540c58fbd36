// The writer's text reads back as the value it was made from: the frei0r plugin's init
// messages must give the filter exactly the numbers and strings the host set.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "json/reader.h"
#include "json/writer.h"

namespace vesko::json {
namespace {

TEST(JsonWriter, TextReadsBackAsTheSameValue) {
  const Value values[] = {
      Value(0.35),  // not exact in binary: every digit of the double must survive
      Value(1e-300),
      Value(-2.5e300),
      Value(uint64_t{18446744073709551615u}),
      Value(int64_t{-9007199254740993}),
      Value("quote \" backslash \\ tab \t nul-free control \x01 and UTF-8 \xc3\xa9"),
      Value(Object{{"params", Value(Object{{"grain-iso", Value(1600.0)}, {"no-grain", Value(true)}})},
                   {"lut", Value(Array{Value(0.0), Value(nullptr), Value(-0.5)})}}),
  };
  for (const Value& value : values) {
    const std::string text = to_text(value);
    Value back;
    std::string error;
    ASSERT_TRUE(parse(text, back, error)) << text << ": " << error;
    // A whole double such as 1600.0 comes back as the integer 1600: the same number.
    EXPECT_EQ(to_text(back), text);
    if (!value.is_object()) {
      EXPECT_EQ(back.as_double(), value.as_double()) << text;
    }
  }
}

TEST(JsonWriter, NonFiniteNumbersBecomeNull) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_text(Value(Array{Value(infinity), Value(-infinity)})), "[null,null]");
}

}  // namespace
}  // namespace vesko::json
