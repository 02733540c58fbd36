// The whole chain on small frames, against a CPU model of the same passes: every
// intermediate stored as half floats, half-size blurs, 8-bit output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gpu/chain_model.h"
#include "renderer/gpu_renderer.h"
#include "support/params_from.h"

namespace vesko {
namespace {

using model::test_frame;
using model::test_lut;

// The model's frame as the 8-bit output stores it.
std::vector<uint8_t> model_frame(const Params& params, const std::vector<uint8_t>& input, uint32_t w,
                                 uint32_t h, uint32_t frame_index, const std::vector<float>* lut) {
  return model::to_rgba8(model::model_chain(params, model::from_rgba8(input, w, h), frame_index, lut));
}

struct ChainCase {
  const char* name;
  std::string settings;
  uint32_t w, h;
  bool lut;
  // The frame counters compared, in order; the frames between are rendered too. Grain
  // agrees with the model only where its jitter is whole (cpu_model.h): at 1000, 1010...
  std::vector<uint32_t> frames = {1, 2};
};

bool compared(const ChainCase& c, uint32_t frame) {
  return std::find(c.frames.begin(), c.frames.end(), frame) != c.frames.end();
}

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class Chain : public ::testing::TestWithParam<ChainCase> {};

std::unique_ptr<GpuRenderer> renderer_for(const ChainCase& c, const Params& params,
                                          const std::vector<float>& lut, Fusion fusion,
                                          TexelReads texel_reads = TexelReads::Storage) {
  auto created = GpuRenderer::create(c.w, c.h, params, c.lut ? &lut : nullptr, PixelFormat::Rgba,
                                     c.frames.front() - 1, fusion, texel_reads);
  if (auto* error = std::get_if<std::string>(&created)) ADD_FAILURE() << *error;
  return std::get<std::unique_ptr<GpuRenderer>>(std::move(created));
}

// The largest and the mean absolute difference of two frames, in 8-bit levels.
struct Difference {
  int worst = 0;
  double mean = 0;
};

Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Difference d;
  for (size_t i = 0; i < a.size(); ++i) {
    const int level = std::abs(int(a[i]) - int(b[i]));
    d.worst = std::max(d.worst, level);
    d.mean += level;
  }
  d.mean /= double(a.size());
  return d;
}

// Both mappings onto GPU passes, the fused one and one pass per effect, against the
// model of the chain.
TEST_P(Chain, MatchesTheModelFrameAfterFrame) {
  const ChainCase& c = GetParam();
  Params params = testing::params_from(c.settings);
  std::vector<float> lut = c.lut ? test_lut() : std::vector<float>{};
  for (Fusion fusion : {Fusion::Fused, Fusion::OnePassEach}) {
    SCOPED_TRACE(fusion == Fusion::Fused ? "fused" : "one pass each");
    std::unique_ptr<GpuRenderer> renderer = renderer_for(c, params, lut, fusion);
    for (uint32_t frame = c.frames.front(); frame <= c.frames.back(); ++frame) {
      std::vector<uint8_t> input = test_frame(c.w, c.h, frame);
      std::vector<uint8_t> gpu = renderer->render_frame(input.data());
      if (!compared(c, frame)) continue;
      std::vector<uint8_t> expected = model_frame(params, input, c.w, c.h, frame, c.lut ? &lut : nullptr);
      ASSERT_EQ(gpu.size(), expected.size());
      for (size_t i = 3; i < gpu.size(); i += 4) EXPECT_EQ(gpu[i], 255);
      // Bilinear weights on the GPU are quantised, and half floats round between passes:
      // about one 8-bit level, occasionally two where neighbours differ a lot.
      const Difference d = difference(gpu, expected);
      EXPECT_LE(d.worst, 2) << "frame " << frame;
      EXPECT_LT(d.mean, 0.25) << "frame " << frame;
    }
  }
}

// Fusing passes only removes the half-float rounding between the effects it joins:
// no byte moves by more than one level, and few move at all. (Grain is compared only
// at the frames where it agrees with the model: elsewhere its lattice hash turns
// last-bit differences of the compiled arithmetic into visible ones.)
TEST_P(Chain, FusedPassesGiveTheFramesOfOnePassEach) {
  const ChainCase& c = GetParam();
  Params params = testing::params_from(c.settings);
  std::vector<float> lut = c.lut ? test_lut() : std::vector<float>{};
  std::unique_ptr<GpuRenderer> fused = renderer_for(c, params, lut, Fusion::Fused);
  std::unique_ptr<GpuRenderer> reference = renderer_for(c, params, lut, Fusion::OnePassEach);
  ASSERT_LE(fused->gpu_passes().size(), reference->gpu_passes().size());
  for (uint32_t frame = c.frames.front(); frame <= c.frames.back(); ++frame) {
    std::vector<uint8_t> input = test_frame(c.w, c.h, frame);
    std::vector<uint8_t> a = fused->render_frame(input.data());
    std::vector<uint8_t> b = reference->render_frame(input.data());
    if (!compared(c, frame)) continue;
    ASSERT_EQ(a.size(), b.size());
    const Difference d = difference(a, b);
    EXPECT_LE(d.worst, 1) << "frame " << frame;
    EXPECT_LT(d.mean, 0.1) << "frame " << frame;
  }
}

// Texels read through storage views are the texels read through the sampled views,
// so the frames are the same byte for byte, grain included.
TEST_P(Chain, StorageTexelReadsGiveTheFramesOfSampledReads) {
  const ChainCase& c = GetParam();
  Params params = testing::params_from(c.settings);
  std::vector<float> lut = c.lut ? test_lut() : std::vector<float>{};
  std::unique_ptr<GpuRenderer> storage = renderer_for(c, params, lut, Fusion::Fused, TexelReads::Storage);
  std::unique_ptr<GpuRenderer> sampled = renderer_for(c, params, lut, Fusion::Fused, TexelReads::Sampled);
  for (uint32_t frame = c.frames.front(); frame <= c.frames.back(); ++frame) {
    std::vector<uint8_t> input = test_frame(c.w, c.h, frame);
    ASSERT_EQ(storage->render_frame(input.data()), sampled->render_frame(input.data())) << "frame " << frame;
  }
}

// The shake's offset, worked out once per frame by the fused chain, gives the frames of
// the offset worked out at every pixel, which one pass per effect keeps, byte for byte:
// the joined shake and output passes change nothing else. Sixty frames take the sine
// round more than a whole turn.
TEST(ShakeOffset, WorkedOutOncePerFrameGivesTheFramesOfEveryPixel) {
  const Params params = testing::params_from(
      R"({"no-halation": true, "no-aberration": true, "no-bloom": true, "no-grain": true,
          "no-vignette": true, "camera-shake-amount": 2, "camera-shake-rate": 4})");
  const ChainCase c{"shake", "", 24, 14, false};
  std::unique_ptr<GpuRenderer> once = renderer_for(c, params, {}, Fusion::Fused);
  std::unique_ptr<GpuRenderer> every_pixel = renderer_for(c, params, {}, Fusion::OnePassEach);
  for (uint32_t frame = 1; frame <= 60; ++frame) {
    std::vector<uint8_t> input = test_frame(c.w, c.h, frame);
    ASSERT_EQ(once->render_frame(input.data()), every_pixel->render_frame(input.data())) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Chain,
    ::testing::Values(
        ChainCase{"defaults_without_grain", R"({"no-grain": true})", 16, 12, false},
        // Radii are meant for 1080 rows; these make the blurs a few texels wide here.
        ChainCase{"wide_blurs", R"({"no-grain": true, "halation-radius": 300, "bloom-radius": 250})", 16, 12,
                  false},
        ChainCase{"odd_size", R"({"no-grain": true, "halation-amount": 0.8, "bloom-amount": 0.5,
                                  "halation-radius": 500, "bloom-radius": 400})",
                  17, 9, false},
        ChainCase{"everything_with_lut", model::kEverythingButGrain, 12, 10, true},
        ChainCase{"one_pixel", R"({"no-grain": true})", 1, 1, false},
        // Grain inside the fused pass, at sizes whose lattice has no rational relation
        // to the pixel grid.
        ChainCase{"defaults_with_grain",
                  R"({"grain-size": 0.41421356, "grain-iso": 1600})",
                  16,
                  12,
                  false,
                  {1000, 1010}},
        ChainCase{"grain_with_everything", model::kGrainWithEverything, 12, 10, true, {2000, 2010}},
        ChainCase{"grade_and_output_only",
                  testing::effects_off(R"("subtractive-sat": 0.6, "richness": 1.3, "highlights": 0.4)"), 7, 5,
                  false}),
    [](const ::testing::TestParamInfo<ChainCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vesko
