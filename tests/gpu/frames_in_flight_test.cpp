// Frames in flight: two frames submitted before the first is finished come out as
// they do one at a time, each with its own input and its own per-frame records (grain
// and shake follow the frame counter), in order.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "renderer/gpu_renderer.h"
#include "support/params_from.h"

namespace vesko {
namespace {

constexpr uint32_t kWidth = 20, kHeight = 11;  // rows of 80 bytes: repacked on the way out
constexpr uint32_t kFrames = 7;

std::unique_ptr<GpuRenderer> make_renderer() {
  const Params params =
      testing::params_from(R"({"grain-iso": 1600, "camera-shake-amount": 0.8, "halation-amount": 0.6})");
  auto created = GpuRenderer::create(kWidth, kHeight, params, LutInput(nullptr));
  if (auto* error = std::get_if<std::string>(&created)) ADD_FAILURE() << *error;
  return std::get<std::unique_ptr<GpuRenderer>>(std::move(created));
}

std::vector<std::vector<uint8_t>> distinct_frames() {
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(kWidth * kHeight * 4));
  for (auto& frame : frames) {
    for (uint8_t& byte : frame) byte = static_cast<uint8_t>(random());
  }
  return frames;
}

TEST(FramesInFlight, GiveTheFramesOfOneAtATimeInOrder) {
  const std::vector<std::vector<uint8_t>> inputs = distinct_frames();
  std::unique_ptr<GpuRenderer> one_at_a_time = make_renderer();
  std::vector<std::vector<uint8_t>> expected;
  for (const auto& input : inputs) expected.push_back(one_at_a_time->render_frame(input.data()));

  std::unique_ptr<GpuRenderer> renderer = make_renderer();
  std::vector<std::vector<uint8_t>> got;
  auto collect = [&](const uint8_t* data, size_t size) { got.emplace_back(data, data + size); };
  for (uint32_t i = 0; i < kFrames; ++i) {
    // Alternately straight into the renderer's upload buffer and from elsewhere.
    if (i % 2 == 0) {
      uint8_t* slot = renderer->frame_input();
      std::copy(inputs[i].begin(), inputs[i].end(), slot);
      renderer->submit_frame(slot);
    } else {
      renderer->submit_frame(inputs[i].data());
    }
    if (renderer->frames_in_flight() == GpuRenderer::kFramesInFlight) renderer->finish_frame(collect);
  }
  while (renderer->frames_in_flight() > 0) renderer->finish_frame(collect);

  ASSERT_EQ(got.size(), expected.size());
  for (uint32_t i = 0; i < kFrames; ++i) EXPECT_TRUE(got[i] == expected[i]) << "frame " << i + 1;
  EXPECT_FALSE(expected[0] == expected[1]) << "the frames should differ, or the test shows nothing";
}

// Each frame slot's buffers are made once and kept: frames rendered one at a time take
// the two slots in turn, and a slot's upload buffer is where it was two frames before.
TEST(FramesInFlight, EachSlotKeepsItsBuffers) {
  const std::vector<std::vector<uint8_t>> inputs = distinct_frames();
  std::unique_ptr<GpuRenderer> renderer = make_renderer();
  std::vector<const uint8_t*> slots;
  for (const auto& input : inputs) {
    uint8_t* slot = renderer->frame_input();
    slots.push_back(slot);
    std::copy(input.begin(), input.end(), slot);
    renderer->render_frame(slot, [](const uint8_t*, size_t) {});
  }
  EXPECT_NE(slots[0], slots[1]);
  for (size_t i = 2; i < slots.size(); ++i) EXPECT_EQ(slots[i], slots[i - 2]) << "frame " << i + 1;
}

}  // namespace
}  // namespace vesko
