// A LUT of any lattice from 2 to 64 points ("lut-size") is a texture of its own size,
// looked up exactly as the 33-point one: every size against the CPU model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "gpu/cpu_model.h"
#include "renderer/gpu_renderer.h"
#include "renderer/half_float.h"
#include "support/half_to_float.h"
#include "support/params_from.h"

namespace vesko {
namespace {

// Only the LUT and the output pass run.
const std::string kLutOnly = testing::effects_off(R"("no-color-settings": true)");

// A curved table, not symmetric in the channels, so a wrong size or axis shows.
std::vector<float> curved_table(uint32_t n) {
  std::vector<float> lut;
  for (uint32_t b = 0; b < n; ++b) {
    for (uint32_t g = 0; g < n; ++g) {
      for (uint32_t r = 0; r < n; ++r) {
        const float x = float(r) / float(n - 1), y = float(g) / float(n - 1), z = float(b) / float(n - 1);
        lut.push_back(x * x);
        lut.push_back(0.2f + 0.7f * std::sqrt(y) * (1.0f - 0.3f * z));
        lut.push_back(0.5f * z + 0.4f * x * y);
      }
    }
  }
  return lut;
}

TEST(LutSize, EveryLatticeIsLookedUpOnItsOwnPoints) {
  constexpr uint32_t kW = 8, kH = 4;
  std::vector<uint8_t> frame;
  for (uint32_t i = 0; i < kW * kH; ++i) {
    frame.insert(frame.end(), {uint8_t(i * 37 % 256), uint8_t(i * 91 % 256), uint8_t(255 - i * 8), 255});
  }
  for (uint32_t n : {2u, 17u, 64u}) {
    SCOPED_TRACE("lut-size " + std::to_string(n));
    const std::vector<float> lut = curved_table(n);
    auto created = GpuRenderer::create(kW, kH, testing::params_from(kLutOnly), LutInput(&lut, n));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GpuRenderer>>(created));
    const std::vector<uint8_t> got =
        std::get<std::unique_ptr<GpuRenderer>>(created)->render_frame(frame.data());
    ASSERT_EQ(got.size(), frame.size());

    std::vector<model::Rgb> lattice;
    auto half = [](float v) { return half_to_float(float_to_half(v)); };
    for (size_t i = 0; i < lut.size(); i += 3)
      lattice.push_back({half(lut[i]), half(lut[i + 1]), half(lut[i + 2])});
    for (uint32_t p = 0; p < kW * kH; ++p) {
      const uint8_t* in = &frame[4 * p];
      const model::Rgba want = model::lut({in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, 1.0f}, lattice);
      const float channels[3] = {want.r, want.g, want.b};
      for (int c = 0; c < 3; ++c) {
        const int expected = int(std::lround(std::clamp(channels[c], 0.0f, 1.0f) * 255.0f));
        EXPECT_LE(std::abs(int(got[4 * p + c]) - expected), 1)
            << "pixel " << p << " channel " << c << ": " << int(got[4 * p + c]) << " against " << expected;
      }
    }
  }
}

}  // namespace
}  // namespace vesko
