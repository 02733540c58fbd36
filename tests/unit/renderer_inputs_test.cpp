// What the renderer accepts and how it lays its inputs out, before any GPU work.
#include <gtest/gtest.h>

#include <limits>

#include "renderer/gpu_renderer.h"
#include "renderer/transfer.h"

namespace vesko {
namespace {

TEST(RendererInputs, FrameSizeAndLutLengthAreCheckedFirst) {
  const std::vector<float> short_lut(kLutTexels * 3 - 1), exact_lut(kLutTexels * 3),
      longer_lut(kLutTexels * 3 + 1), empty_lut, lut17(17 * 17 * 17 * 3), lut64(64 * 64 * 64 * 3);
  struct Case {
    uint32_t w, h;
    LutInput lut;
    const char* message;  // null when accepted
  } cases[] = {
      {1, 1, nullptr, nullptr},
      {8192, 8192, &exact_lut, nullptr},
      {7, 5, &longer_lut, nullptr},
      {0, 4, nullptr, "Invalid frame size 0x4: width and height must each be between 1 and 8192"},
      {4, 0, nullptr, "Invalid frame size 4x0: width and height must each be between 1 and 8192"},
      {8193, 1, nullptr, "Invalid frame size 8193x1: width and height must each be between 1 and 8192"},
      {1, 4294967295u, nullptr,
       "Invalid frame size 1x4294967295: width and height must each be between 1 and 8192"},
      {4, 4, &short_lut,
       "Invalid LUT: 107810 values hold 35936 complete RGB triples, a 33x33x33 table needs 35937"},
      {4, 4, &empty_lut, "Invalid LUT: 0 values hold 0 complete RGB triples, a 33x33x33 table needs 35937"},
      // Another lattice ("lut-size") needs its own number of triples.
      {4, 4, {&lut17, 17}, nullptr},
      {4, 4, {&lut64, 64}, nullptr},
      {4, 4, {&lut17, 2}, nullptr},
      {4,
       4,
       {&lut17, 18},
       "Invalid LUT: 14739 values hold 4913 complete RGB triples, a 18x18x18 table needs 5832"},
      {4,
       4,
       {&exact_lut, 64},
       "Invalid LUT: 107811 values hold 35937 complete RGB triples, a 64x64x64 table needs 262144"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> problem = check_renderer_inputs(c.w, c.h, c.lut);
    if (c.message) {
      EXPECT_EQ(problem.value_or("accepted"), c.message);
    } else {
      EXPECT_FALSE(problem) << *problem;
    }
  }
}

// Entries beyond the half range saturate at +-65504 (0x7bff, 0xfbff): an infinite
// texel would filter to NaN on the GPU and turn bright table corners black.
TEST(RendererInputs, LutBecomesHalfFloatTexelsInListOrder) {
  std::vector<float> lut(kLutTexels * 3 + 1, 0.25f);  // one stray value past the last triple
  const float first[3] = {1.0f, 0.5f, 65520.0f};
  std::copy(first, first + 3, lut.begin());
  lut[3 * 1 + 0] = -2.0f;                                   // triple 1: texel (1, 0, 0)
  lut[3 * 33 + 1] = 65504.0f;                               // triple 33: texel (0, 1, 0)
  lut[3 * 1089 + 2] = 0.0f;                                 // triple 1089: texel (0, 0, 1)
  lut[3 * 2 + 0] = std::numeric_limits<float>::infinity();  // what 1e39 in the JSON becomes
  lut[3 * 2 + 1] = -std::numeric_limits<float>::infinity();
  lut[3 * 2 + 2] = -65520.0f;

  std::vector<uint16_t> texels = lut_texels(lut);
  ASSERT_EQ(texels.size() * 2, 287496u);  // 264 bytes a row, 33 rows, 33 images
  const uint16_t texel0[4] = {0x3c00, 0x3800, 0x7bff, 0x3c00};
  const uint16_t texel2[4] = {0x7bff, 0xfbff, 0xfbff, 0x3c00};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(texels[c], texel0[c]);
    EXPECT_EQ(texels[4 * 2 + c], texel2[c]);
  }
  EXPECT_EQ(texels[4 * 1 + 0], 0xc000);
  EXPECT_EQ(texels[4 * 33 + 1], 0x7bff);
  EXPECT_EQ(texels[4 * 1089 + 2], 0x0000);
  EXPECT_EQ(texels[4 * 1089 + 1], 0x3400);  // 0.25
  for (size_t i = 0; i < kLutTexels; ++i) ASSERT_EQ(texels[4 * i + 3], 0x3c00) << i;

  lut.pop_back();  // the stray value changes nothing
  EXPECT_EQ(lut_texels(lut), texels);
}

TEST(RendererInputs, StagingRowsArePaddedTo256Bytes) {
  const std::pair<uint32_t, uint32_t> widths[] = {{1, 256},     {64, 256},    {65, 512},    {1366, 5632},
                                                  {1920, 7680}, {1921, 7936}, {8192, 32768}};
  for (auto [width, padded] : widths) EXPECT_EQ(padded_row_bytes(width * 4), padded) << width;
}

}  // namespace
}  // namespace vesko
