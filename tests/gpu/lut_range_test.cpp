// A table whose bright entries lie beyond the half-float range of the LUT texture:
// they must act as very bright entries, exactly like the largest half there, and never
// turn pixels dark through an infinity in the filtering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "renderer/gpu_renderer.h"
#include "support/params_from.h"

namespace vesko {
namespace {

// Only the LUT and the output pass run.
const std::string kLutOnly = testing::effects_off(R"("no-color-settings": true)");

// The identity table with `bright` on the white corner and on the red of the red corner.
std::vector<float> table_with_bright(float bright) {
  std::vector<float> lut;
  for (int b = 0; b < 33; ++b) {
    for (int g = 0; g < 33; ++g) {
      for (int r = 0; r < 33; ++r) {
        const bool white = r == 32 && g == 32 && b == 32;
        const bool red = r == 32 && g == 0 && b == 0;
        lut.push_back(white || red ? bright : float(r) / 32.0f);
        lut.push_back(white ? bright : float(g) / 32.0f);
        lut.push_back(white ? bright : float(b) / 32.0f);
      }
    }
  }
  return lut;
}

std::vector<uint8_t> render_once(const std::vector<float>& lut, const std::vector<uint8_t>& frame, uint32_t w,
                                 uint32_t h) {
  auto created = GpuRenderer::create(w, h, testing::params_from(kLutOnly), &lut);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<GpuRenderer>>(created));
  if (!std::holds_alternative<std::unique_ptr<GpuRenderer>>(created)) return {};
  return std::get<std::unique_ptr<GpuRenderer>>(created)->render_frame(frame.data());
}

TEST(LutRange, EntriesBeyondTheHalfRangeActLikeTheLargestHalf) {
  constexpr uint32_t kW = 3, kH = 2;
  // White, near white (mixes the corner with its neighbours), red, near red, grey, black.
  const std::vector<uint8_t> frame = {255, 255, 255, 255, 250, 250, 250, 255, 255, 0, 0, 255,
                                      250, 6,   6,   255, 128, 128, 128, 255, 0,   0, 0, 255};
  const std::vector<uint8_t> expected = render_once(table_with_bright(65504.0f), frame, kW, kH);
  ASSERT_EQ(expected.size(), frame.size());
  for (int c = 0; c < 3; ++c) ASSERT_EQ(expected[c], 255) << "the reference white is not white";

  struct Case {
    const char* name;
    float bright;
  };
  const Case cases[] = {
      {"65520, the first f32 that rounds to a half infinity", 65520.0f},
      {"1e39 in the JSON, an f32 infinity", std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> got = render_once(table_with_bright(c.bright), frame, kW, kH);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_LE(std::abs(int(got[i]) - int(expected[i])), 1)
          << "pixel " << i / 4 << " channel " << i % 4 << ": " << int(got[i]) << " against "
          << int(expected[i]);
    }
  }
}

}  // namespace
}  // namespace vesko
