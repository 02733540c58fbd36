// 16-bit frames ("pixel-format": "rgba64le") through the whole chain: the look of 8-bit
// frames, with the precision of the working images kept up to the output.
//   - On 8-bit-valued input, each 16-bit channel's top byte is within one level of the
//     8-bit frame's byte.
//   - On 16-bit input, each channel is within one 10-bit level of the float model of the
//     chain (chain_model.h), its images holding half floats as this device stores them
//     (toward zero): rounding them to the nearest instead would leave the model up to a
//     level and a half apart after a few passes, and the tolerance could no longer tell an
//     output rounded through 8 bits (up to two 10-bit levels off) from a good one.
//   - A 10-bit gradient through a strong grade keeps nearly every level the model gives,
//     where the 8-bit path loses most of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gpu/chain_model.h"
#include "renderer/gpu_renderer.h"
#include "support/params_from.h"

namespace vesko {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t u16_at(const Bytes& frame, size_t i) { return frame[2 * i] | frame[2 * i + 1] << 8; }

void put_u16(Bytes& frame, size_t i, uint32_t v) {
  frame[2 * i] = static_cast<uint8_t>(v);
  frame[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

// 8-bit bytes as the 16-bit values that stand for the same colours (v * 257).
Bytes widened(const Bytes& rgba8) {
  Bytes out(rgba8.size() * 2);
  for (size_t i = 0; i < rgba8.size(); ++i) put_u16(out, i, rgba8[i] * 257u);
  return out;
}

// The model's gradient with a bright block, in all 16 bits: fine noise on every channel.
Bytes deep_frame(uint32_t w, uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  auto noise = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  Bytes f(size_t(w) * h * 8);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const size_t p = (size_t(y) * w + x) * 4;
      const bool bright = x >= w / 2 && x < w / 2 + 4 && y >= 2 && y < 6;
      put_u16(f, p + 0, bright ? 64000 : x * 50000 / w + noise(6000));
      put_u16(f, p + 1, bright ? 62000 : y * 46000 / h + noise(6000));
      put_u16(f, p + 2, bright ? 60000 : 23000 + noise(9000));
      put_u16(f, p + 3, noise(0x10000));
    }
  }
  return f;
}

struct DeepCase {
  const char* name;
  std::string settings;
  uint32_t w, h;
  bool lut;
  // The frame counter rendered; grain agrees with the model where its jitter is whole.
  uint32_t frame = 1;
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<GpuRenderer> renderer_for(const DeepCase& c, const Params& params,
                                          const std::vector<float>& lut, PixelFormat pixels,
                                          DeepOutput deep_output = DeepOutput::Unorm16) {
  auto created = GpuRenderer::create(c.w, c.h, params, c.lut ? &lut : nullptr, pixels, c.frame - 1,
                                     Fusion::Fused, TexelReads::Storage, deep_output);
  if (auto* error = std::get_if<std::string>(&created)) ADD_FAILURE() << *error;
  return std::get<std::unique_ptr<GpuRenderer>>(std::move(created));
}

class DeepColour : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepColour, EightBitValuesGiveTheEightBitFrameInTheTopByte) {
  const DeepCase& c = GetParam();
  const Params params = testing::params_from(c.settings);
  const std::vector<float> lut = c.lut ? model::test_lut() : std::vector<float>{};
  const Bytes input = model::test_frame(c.w, c.h, 3);
  const Bytes eight = renderer_for(c, params, lut, PixelFormat::Rgba)->render_frame(input.data());
  const Bytes deep = renderer_for(c, params, lut, PixelFormat::Rgba64le)->render_frame(widened(input).data());
  ASSERT_EQ(deep.size(), eight.size() * 2);
  for (size_t i = 0; i < eight.size(); ++i) {
    ASSERT_LE(std::abs(int(u16_at(deep, i) >> 8) - int(eight[i])), 1)
        << "pixel " << i / 4 << " channel " << i % 4 << ": " << u16_at(deep, i) << " against "
        << int(eight[i]);
  }
}

TEST_P(DeepColour, SixteenBitFramesMatchTheFloatModelWithinATenBitLevel) {
  const DeepCase& c = GetParam();
  const Params params = testing::params_from(c.settings);
  const std::vector<float> lut = c.lut ? model::test_lut() : std::vector<float>{};
  const Bytes input = deep_frame(c.w, c.h, 4);
  const Bytes gpu = renderer_for(c, params, lut, PixelFormat::Rgba64le)->render_frame(input.data());
  const model::Image expected = model::model_chain(params, model::from_rgba64le(input, c.w, c.h), c.frame,
                                                   c.lut ? &lut : nullptr, model::HalfRounding::TowardZero);
  ASSERT_EQ(gpu.size(), expected.px.size() * 8);
  double worst = 0;
  for (size_t i = 0; i < expected.px.size() * 4; ++i) {
    const model::Rgba& p = expected.px[i / 4];
    const float want = std::clamp((&p.r)[i % 4], 0.0f, 1.0f);
    const double error = std::abs(u16_at(gpu, i) / 65535.0 - want) * 1023.0;  // in 10-bit levels
    worst = std::max(worst, error);
    ASSERT_LE(error, 1.0) << "pixel " << i / 4 << " channel " << i % 4 << ": " << u16_at(gpu, i)
                          << " against " << want * 65535.0f;
  }
  std::printf("%s: largest difference from the model %.3f of a 10-bit level\n", c.name, worst);
}

// The rgba16unorm output image, where the device has one, and the rgba16uint image the
// output pass writes itself give the same frames byte for byte.
TEST_P(DeepColour, BothOutputImagesGiveTheSameFrames) {
  const DeepCase& c = GetParam();
  const Params params = testing::params_from(c.settings);
  const std::vector<float> lut = c.lut ? model::test_lut() : std::vector<float>{};
  const Bytes input = deep_frame(c.w, c.h, 5);
  EXPECT_EQ(
      renderer_for(c, params, lut, PixelFormat::Rgba64le, DeepOutput::Unorm16)->render_frame(input.data()),
      renderer_for(c, params, lut, PixelFormat::Rgba64le, DeepOutput::Uint16)->render_frame(input.data()));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DeepColour,
    ::testing::Values(DeepCase{"defaults_without_grain", R"({"no-grain": true})", 16, 12, false},
                      DeepCase{"everything_with_lut", model::kEverythingButGrain, 12, 10, true},
                      DeepCase{"grain_with_everything", model::kGrainWithEverything, 12, 10, true, 2000},
                      DeepCase{"strong_grade", testing::effects_off(R"("contrast": 1.8, "exposure": 2)"), 9,
                               7, false}),
    [](const ::testing::TestParamInfo<DeepCase>& param) { return std::string(param.param.name); });

// The distinct 10-bit levels of the red channel of a frame's first row.
template <typename Level>
size_t levels(uint32_t w, Level level_of) {
  std::set<long> seen;
  for (uint32_t x = 0; x < w; ++x) seen.insert(level_of(x));
  return seen.size();
}

// A grey ramp of 256 consecutive 10-bit levels, widened to 16 bits as a 10-bit decoder
// widens them (the bits repeated), and the same ramp rounded to 8 bits, through a strong
// grade that stretches it to nearly twice its range.
TEST(DeepColour, ATenBitGradientKeepsItsLevelsThroughAStrongGrade) {
  constexpr uint32_t kW = 256, kH = 2, kFirstLevel = 300;
  const Params params = testing::params_from(testing::effects_off(R"("contrast": 1.8, "exposure": 2)"));
  Bytes deep(size_t(kW) * kH * 8), eight(size_t(kW) * kH * 4);
  for (uint32_t i = 0; i < kW * kH; ++i) {
    const uint32_t level = kFirstLevel + i % kW;
    for (int c = 0; c < 4; ++c) {
      put_u16(deep, 4 * i + c, c == 3 ? 65535 : (level << 6 | level >> 4));
      eight[4 * i + c] = static_cast<uint8_t>(c == 3 ? 255 : std::lround(level * 255.0 / 1023.0));
    }
  }
  const DeepCase c{"ramp", "", kW, kH, false};
  const Bytes out16 = renderer_for(c, params, {}, PixelFormat::Rgba64le)->render_frame(deep.data());
  const Bytes out8 = renderer_for(c, params, {}, PixelFormat::Rgba)->render_frame(eight.data());
  const model::Image expected = model::model_chain(params, model::from_rgba64le(deep, kW, kH), 1, nullptr,
                                                   model::HalfRounding::TowardZero);

  const size_t from_model =
      levels(kW, [&](uint32_t x) { return std::lround(std::clamp(expected.px[x].r, 0.0f, 1.0f) * 1023.0f); });
  const size_t from_16 =
      levels(kW, [&](uint32_t x) { return std::lround(u16_at(out16, 4 * x) * 1023.0 / 65535.0); });
  const size_t from_8 = levels(kW, [&](uint32_t x) { return std::lround(out8[4 * x] * 1023.0 / 255.0); });
  std::printf("10-bit levels of a %u-level ramp: model %zu, 16-bit frames %zu, 8-bit frames %zu\n", kW,
              from_model, from_16, from_8);
  EXPECT_GE(from_16 * 10, from_model * 9);
  // The 8-bit path falls short, or the ramp would show nothing.
  EXPECT_LT(from_8 * 10, from_model * 9);
}

}  // namespace
}  // namespace vesko
