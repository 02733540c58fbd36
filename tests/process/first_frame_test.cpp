// "first-frame" in the init message: a run whose counter starts at N renders, for its
// first frame, what a run from the start renders for its N-th frame, so that a clip
// filtered in parts by several processes joins into the same frames as one run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "process/run_process.h"

namespace vesko::test {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr size_t kFrame = kWidth * kHeight * 4;

// One still frame, sent again and again: only the grain and the shake change the output.
std::string still_frames(int count) {
  std::string frame(kFrame, '\0');
  for (size_t i = 0; i < kFrame; ++i) frame[i] = static_cast<char>((i * 29 + i / 64 * 7) % 251);
  std::string frames;
  for (int i = 0; i < count; ++i) frames += frame;
  return frames;
}

// The outputs, frame by frame, of a run starting with `first_frame` ("" for no key).
std::vector<std::string> run_from(const std::string& first_frame, int count) {
  std::string init = "{\"width\": " + std::to_string(kWidth) + ", \"height\": " + std::to_string(kHeight) +
                     ", \"params\": {\"grain-iso\": 3200, \"camera-shake-amount\": 1}";
  if (!first_frame.empty()) init += ", \"first-frame\": " + first_frame;
  init += "}";
  const ProcessResult r = run_vesko({init}, still_frames(count));
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out.size(), kFrame * count) << r;
  std::vector<std::string> frames;
  for (int i = 0; i < count && (i + 1) * kFrame <= r.out.size(); ++i) {
    frames.push_back(r.out.substr(i * kFrame, kFrame));
  }
  return frames;
}

TEST(FirstFrame, ARunFromFrameNRendersFrameNOfAWholeRun) {
  const std::vector<std::string> whole = run_from("", 4);
  ASSERT_EQ(whole.size(), 4u);
  // The frames differ, or the comparisons below would prove nothing.
  EXPECT_NE(whole[0], whole[1]);
  EXPECT_NE(whole[1], whole[2]);

  EXPECT_EQ(run_from("1", 4), whole);  // the default, given explicitly
  const std::vector<std::string> tail = run_from("3", 2);
  EXPECT_EQ(tail, std::vector<std::string>(whole.begin() + 2, whole.end()));
}

TEST(FirstFrame, TheCounterWrapsAfterTheLargestValue) {
  const std::vector<std::string> last = run_from("4294967295", 2);
  const std::vector<std::string> zero = run_from("0", 2);
  ASSERT_EQ(last.size(), 2u);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(last[1], zero[0]);
  EXPECT_NE(last[0], zero[0]);
  EXPECT_EQ(run_from("1", 1)[0], zero[1]);
}

TEST(FirstFrame, AnInvalidValueIsOneLineAndStatusOne) {
  const ProcessResult r =
      run_vesko({R"({"width": 16, "height": 8, "params": {}, "first-frame": -2})"}, still_frames(1));
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err,
            "Failed to parse init JSON: invalid value: integer `-2`, expected u32 at line 1 "
            "column 58\n");
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
}  // namespace vesko::test
