// Which passes a frame runs, for the settings that shape the chain.
#include "renderer/frame_plan.h"
#include "effects/chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/params_from.h"

namespace vesko {
namespace {

// Joins the planned pass names with single spaces, so an empty plan gives an empty string and each
// expected plan below fits on one line. has_lut defaults to false, which leaves the lut pass out.
std::string plan_text(std::string_view settings, bool has_lut = false) {
  std::string out;
  for (Pass pass : plan_frame(testing::params_from(settings), has_lut)) {
    if (!out.empty()) out += ' ';
    out += pass->name;
  }
  return out;
}

// With "{}" every effect keeps its default. That turns on the whole linear chain but neither
// color-wheels nor split-tone. The size check pins the plan at exactly the sixteen names listed.
TEST(FramePlan, DefaultChainHasSixteenPassesInOrder) {
  EXPECT_EQ(plan_text("{}"),
            "grade to-linear halation-threshold halation-blur-h halation-blur-v halation-combine aberration "
            "bloom-copy "
            "bloom-blur-h bloom-blur-v bloom-blend grain vignette to-srgb camera-shake output");
  EXPECT_EQ(plan_frame(testing::params_from("{}"), false).size(), 16u);
}

// The lut pass comes ahead of grade, so the lookup is applied before any grading.
TEST(FramePlan, LutRunsFirst) { EXPECT_EQ(plan_text(testing::effects_off(), true), "lut grade output"); }

TEST(FramePlan, SettingsShapeTheChain) {
  using testing::effects_off;
  // settings is a std::string rather than a pointer because some cases are built by concatenating
  // the output of effects_off or linear_effects_off.
  struct Case {
    std::string settings;
    const char* plan;
  } cases[] = {
      // No linear-light effect: no colour space conversion either.
      {effects_off(), "grade output"},
      {effects_off(R"("no-color-settings": true)"), "grade output"},
      // One linear effect is enough for the conversion pair.
      {R"({"no-halation": true, "no-aberration": true, "no-bloom": true, "no-grain": true, "camera-shake-amount": 0})",
       "grade to-linear vignette to-srgb output"},
      // Only the JSON boolean false replaces the threshold with a copy.
      {R"({"halation-highlights-only": false, "no-aberration": true, "no-bloom": true, "no-grain": true, "no-vignette": true, "no-camera-shake": true})",
       "grade to-linear halation-copy halation-blur-h halation-blur-v halation-combine to-srgb output"},
      {R"({"halation-highlights-only": 0, "no-aberration": true, "no-bloom": true, "no-grain": true, "no-vignette": true, "no-camera-shake": true})",
       "grade to-linear halation-threshold halation-blur-h halation-blur-v halation-combine to-srgb output"},
      {R"({"halation-highlights-only": "false", "halation-amount": 1, "aberration": 0, "bloom-amount": 0, "grain-iso": 0, "vignette-amount": 0, "camera-shake-amount": 0})",
       "grade to-linear halation-threshold halation-blur-h halation-blur-v halation-combine to-srgb output"},
      // Switches act only for the JSON boolean true.
      {"{" + testing::linear_effects_off() + R"(, "no-camera-shake": 1})", "grade camera-shake output"},
      {effects_off(R"("gain-g": 1.5)"), "grade color-wheels output"},
      {effects_off(R"("gain-g": 1.5, "no-color-wheels": true)"), "grade output"},
      {effects_off(R"("lift-r": 0, "gamma-b": 1)"), "grade output"},
      {effects_off(R"("split-tone-amount": 0.5)"), "grade split-tone output"},
      {effects_off(R"("split-tone-amount": 0, "split-tone-pivot": 0.9)"), "grade output"},
      {effects_off(R"("split-tone-amount": -1)"), "grade output"},
      {effects_off(R"("split-tone-amount": 0.5, "no-split-tone": true)"), "grade output"},
      {effects_off(R"("gain-r": 2, "split-tone-amount": 1)"), "grade color-wheels split-tone output"},
  };
  // The settings text is streamed into the failure message so that a failing row names its own
  // input.
  for (const Case& c : cases) EXPECT_EQ(plan_text(c.settings), c.plan) << c.settings;
}

TEST(FramePlan, NanAmountSkipsItsPass) {
  // JSON has no NaN, but a value the settings compute with might be one.
  json::Object values = testing::params_from("{" + testing::linear_effects_off() + "}").values();
  // Both amounts are replaced in a copy of the values, and Params is rebuilt from that copy. The
  // expected plan shows each NaN amount treated like a non-positive one: split-tone and
  // camera-shake are both left out.
  values["split-tone-amount"] = json::Value(std::nan(""));
  values["camera-shake-amount"] = json::Value(std::nan(""));
  std::string out;
  // Unlike plan_text, every name is followed by a space, hence the trailing space in the expected
  // string.
  for (Pass pass : plan_frame(Params(values), false)) out += std::string(pass->name) + ' ';
  EXPECT_EQ(out, "grade output ");
}

}  // namespace
}  // namespace vesko
