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

// The outputs, frame by frame, of a run starting with `first_frame` ("" for no key), in
// RGBA8 or, with `deep`, with 16-bit frames (the same frames, each byte twice).
std::vector<std::string> run_from(const std::string& first_frame, int count, bool deep = false) {
  std::string init = "{\"width\": " + std::to_string(kWidth) + ", \"height\": " + std::to_string(kHeight) +
                     ", \"params\": {\"grain-iso\": 3200, \"camera-shake-amount\": 1}";
  if (!first_frame.empty()) init += ", \"first-frame\": " + first_frame;
  if (deep) init += ", \"pixel-format\": \"rgba64le\"";
  init += "}";
  std::string input = still_frames(count);
  if (deep) {
    std::string wide;
    for (char b : input) wide += {b, b};
    input = wide;
  }
  const size_t frame = deep ? 2 * kFrame : kFrame;
  const ProcessResult r = run_vesko({init}, input);
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out.size(), frame * count) << r;
  std::vector<std::string> frames;
  for (int i = 0; i < count && (i + 1) * frame <= r.out.size(); ++i) {
    frames.push_back(r.out.substr(i * frame, frame));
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

// 16-bit frames follow the same counter: a run from frame 3 renders frames 3 and 4 of a
// whole run, and their top bytes are the 8-bit frames' within a level.
TEST(FirstFrame, SixteenBitFramesFollowTheSameCounter) {
  const std::vector<std::string> whole = run_from("", 4, true);
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_NE(whole[2], whole[3]);
  EXPECT_EQ(run_from("3", 2, true), std::vector<std::string>(whole.begin() + 2, whole.end()));
  const std::vector<std::string> eight = run_from("", 4);
  ASSERT_EQ(eight.size(), 4u);
  for (size_t i = 0; i < kFrame; ++i) {
    const int top = static_cast<uint8_t>(whole[3][2 * i + 1]), byte = static_cast<uint8_t>(eight[3][i]);
    ASSERT_LE(std::abs(top - byte), 1) << "byte " << i;
  }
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
