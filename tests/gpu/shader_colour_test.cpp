// The colour shaders on the GPU: colour grade (also as the 8-bit output pass), split
// tone, colour wheels, colour space conversion and the 3D LUT, against values that
// follow from the formulas directly. Their comparisons with the CPU model are rows of
// shader_model_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/color_wheels.h"
#include "effects/colorspace.h"
#include "effects/grade.h"
#include "effects/split_tone.h"
#include "gpu/probe_images.h"
#include "gpu/shader_compare.h"
#include "renderer/half_float.h"
#include "support/half_to_float.h"
#include "support/params_from.h"

namespace vesko::testing {
namespace {

using color_wheels::ColorWheelsParams;
using colorspace::ColorspaceParams;
using grade::ColorParams;
using split_tone::SplitToneParams;

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
float luma(const Rgba& c) { return c.r * 0.2126f + c.g * 0.7152f + c.b * 0.0722f; }

// A row of texels, half-rounded.
Image row(const std::vector<Rgba>& texels) {
  return half_image(static_cast<uint32_t>(texels.size()), 1, texels);
}

Rgba grey(float v, float a = 1.0f) { return {v, v, v, a}; }

// A 1 x 1 expectation, not rounded.
Image one(Rgba c) {
  Image img(1, 1);
  img.px[0] = c;
  return img;
}

// ---- colour grade -------------------------------------------------------------------

const ColorParams kNeutralGrade = grade::neutral_color_params();

// What a neutral grade or neutral colour wheels give: each channel clamped, alpha 1.
Image clamped_opaque(const Image& src) {
  return model::map_pixels(src, [](Rgba c) { return Rgba{clamp01(c.r), clamp01(c.g), clamp01(c.b), 1.0f}; });
}

Image grade(const Image& src, const ColorParams& record) {
  return gpu_pass(function_named("grade"), src, rec(record));
}

// The output pass relies on this: the neutral record only clamps and sets alpha 1.
TEST(ColorGradeShader, NeutralRecordClampsToUnitRangeWithOpaqueAlpha) {
  const Image src = wide_probe();
  const Image want = clamped_opaque(src);
  EXPECT_TRUE(images_near(grade(src, kNeutralGrade), want, {1e-6f, 1e-5f}));
}

TEST(ColorGradeShader, FadeWarmLiftsBlacksTowardsOrange) {
  // Fade 0.4: contrast 0.6 maps black to 0.2, and the lift of 0.02 is weighted by the
  // warm hue (30 degrees at strength 0.7): red 1, green 0.65, blue 0.3.
  const ColorParams record = grade::color_params(params_from(R"({"fade": 0.4, "fade-color": "warm"})"), {});
  const Image out = grade(row({grey(0.0f)}), record);
  EXPECT_NEAR(out.at(0, 0).r, 0.2f + 0.02f, 1e-4f);
  EXPECT_NEAR(out.at(0, 0).g, 0.2f + 0.02f * 0.65f, 1e-4f);
  EXPECT_NEAR(out.at(0, 0).b, 0.2f + 0.02f * 0.3f, 1e-4f);
}

TEST(ColorGradeShader, SaturationZeroGivesRec709Grey) {
  const Image src = wide_probe();
  const Image want = model::map_pixels(src, [](Rgba c) {
    const float y = luma({clamp01(c.r), clamp01(c.g), clamp01(c.b), 1.0f});
    return Rgba{y, y, y, 1.0f};
  });
  EXPECT_TRUE(images_near(grade(src, with(kNeutralGrade, {{&ColorParams::saturation, 0.0f}})), want));
}

TEST(ColorGradeShader, WhiteBalanceFactors) {
  // Channel factors on mid grey; only 1 K around 6500 leaves the colour alone.
  const struct {
    float kelvin;
    float r, g, b;
  } cases[] = {
      {6500.0f, 1.0f, 1.0f, 1.0f},         {6500.5f, 1.0f, 1.0f, 1.0f},
      {6499.5f, 1.0f, 1.0f, 1.0f},         {6501.0f, 1.0f, 1.05256f, 1.06267f},
      {6499.0f, 1.0f, 1.05243f, 1.06246f}, {6600.0f, 1.0f, 1.05619f, 1.0f / 0.9228f},
      {3200.0f, 1.0f, 0.76053f, 0.52319f}, {1900.0f, 1.0f, 0.54576f, 0.0f},
      {1000.0f, 1.0f, 0.28132f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kelvin);
    const Image out = grade(row({grey(0.5f)}), with(kNeutralGrade, {{&ColorParams::whiteBalance, c.kelvin}}));
    EXPECT_NEAR(out.at(0, 0).r, 0.5f * c.r, 2e-4f);
    EXPECT_NEAR(out.at(0, 0).g, 0.5f * c.g, 2e-4f);
    EXPECT_NEAR(out.at(0, 0).b, 0.5f * c.b, 2e-4f);
  }
  // The factor is not renormalised: a bright channel clips at 1.
  const Image bright =
      grade(row({grey(0.97f)}), with(kNeutralGrade, {{&ColorParams::whiteBalance, 6501.0f}}));
  EXPECT_EQ(bright.at(0, 0).g, 1.0f);
  EXPECT_EQ(bright.at(0, 0).b, 1.0f);
}

TEST(ColorGradeShader, TintShiftsGreenOnly) {
  const Image src = row({{0.3f, 0.4f, 0.5f, 1.0f}, {0.2f, 0.95f, 0.1f, 1.0f}, {0.6f, 0.05f, 0.7f, 1.0f}});
  // Green after the shift, clamped (inputs are within 2e-4 of their half values).
  const struct {
    float tint;
    float green[3];
  } cases[] = {
      {1.0f, {0.5f, 1.0f, 0.15f}},
      {-1.0f, {0.3f, 0.85f, 0.0f}},
      {0.5f, {0.45f, 1.0f, 0.1f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tint);
    const Image out = grade(src, with(kNeutralGrade, {{&ColorParams::tint, c.tint}}));
    for (uint32_t x = 0; x < 3; ++x) {
      EXPECT_NEAR(out.at(x, 0).r, src.at(x, 0).r, 1e-6f);
      EXPECT_NEAR(out.at(x, 0).g, c.green[x], 2e-4f);
      EXPECT_NEAR(out.at(x, 0).b, src.at(x, 0).b, 1e-6f);
    }
  }
}

TEST(ColorGradeShader, BleachBypassOffOrFullContrastStretchedLuma) {
  const Image src = in_range_probe();
  // 0 skips the step entirely.
  EXPECT_TRUE(images_near(grade(src, with(kNeutralGrade, {{&ColorParams::bleachBypass, 0.0f}})),
                          grade(src, kNeutralGrade), {0.0f, 0.0f}));
  const Image want = model::map_pixels(src, [](Rgba c) {
    const float h = clamp01((luma(c) - 0.5f) * 1.3f + 0.5f);
    return Rgba{h, h, h, 1.0f};
  });
  EXPECT_TRUE(images_near(grade(src, with(kNeutralGrade, {{&ColorParams::bleachBypass, 1.0f}})), want));
}

TEST(ColorGradeShader, ReadsAnEightBitSource) {
  // The first grade reads the uploaded frame: an rgba8unorm texture delivers k / 255.
  Image src(4, 2);
  const float bytes[8][3] = {{0, 0, 0},     {255, 255, 255}, {128, 64, 32}, {1, 254, 100},
                             {200, 10, 90}, {77, 177, 27},   {240, 230, 5}, {12, 34, 56}};
  for (size_t i = 0; i < 8; ++i) {
    src.px[i] = {bytes[i][0] / 255.0f, bytes[i][1] / 255.0f, bytes[i][2] / 255.0f, 1.0f};
  }
  const ColorParams record = grade::color_params(
      params_from(R"({"fade": 0.2, "contrast": 1.3, "white-balance": 5000, "tint": 20})"), {});
  const Image out =
      gpu_pass(function_named("grade"), {{&src, WGPUTextureFormat_RGBA8Unorm}}, rec(record), 4, 2);
  EXPECT_TRUE(images_near(out, model::map_pixels(src, [&](Rgba p) { return model::grade(p, record); }),
                          {3e-4f, 2e-3f}));
}

// ---- the 8-bit output pass -----------------------------------------------------------

TEST(ColorGradeOutputPass, QuantisesToTheNearestEightBitLevel) {
  // Each byte must be within 0.6 of value * 255: rounding to nearest (either way on a
  // tie) passes, truncation (0.25 -> 63) does not.
  const float values[] = {0.0f, 0.0015f, 0.004f, 0.123f, 0.2f, 0.25f, 0.5f,
                          0.6f, 0.75f,   0.9f,   0.999f, 1.0f, 1.7f,  -0.3f};
  std::vector<Rgba> texels;
  for (float v : values) texels.push_back({v, v, v, 0.5f});
  const Image src = row(texels);
  const Image out =
      gpu_pass(function_named("grade"), {{&src}}, rec(kNeutralGrade), src.w, 1, WGPUTextureFormat_RGBA8Unorm);
  for (uint32_t x = 0; x < src.w; ++x) {
    const float exact = clamp01(src.at(x, 0).r) * 255.0f;
    const Rgba& o = out.at(x, 0);
    SCOPED_TRACE(values[x]);
    for (float channel : {o.r, o.g, o.b}) EXPECT_LE(std::fabs(channel * 255.0f - exact), 0.6f);
    EXPECT_EQ(o.a, 1.0f);
  }
  EXPECT_EQ(std::lround(out.at(5, 0).r * 255.0f), 64);   // 0.25
  EXPECT_EQ(std::lround(out.at(8, 0).r * 255.0f), 191);  // 0.75
  EXPECT_NEAR(out.at(6, 0).r * 255.0f, 127.5f, 0.6f);    // 0.5: 127 or 128
}

TEST(ColorGradeOutputPass, EightBitFrameComesBackUnchanged) {
  // Every byte value through the output pipeline from an 8-bit source: colours kept,
  // alpha made opaque.
  std::vector<uint8_t> input(16 * 16 * 4);
  for (size_t i = 0; i < 256; ++i) {
    input[4 * i + 0] = static_cast<uint8_t>(i);
    input[4 * i + 1] = static_cast<uint8_t>(255 - i);
    input[4 * i + 2] = static_cast<uint8_t>(i * 7 % 256);
    input[4 * i + 3] = static_cast<uint8_t>(i * 13 % 256);
  }
  const EffectRecord record = rec(kNeutralGrade);
  const std::vector<uint8_t> output =
      ShaderRig::instance().run_bytes(function_named("grade"), input, 16, 16, record);
  ASSERT_EQ(output.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    EXPECT_EQ(output[i], i % 4 == 3 ? 255 : input[i]) << "byte " << i;
  }
}

// ---- split tone -----------------------------------------------------------------------

// Field order red, blue, green.
const SplitToneParams kSplitZero{};

Image split(const Image& src, const SplitToneParams& record) {
  return gpu_pass(function_named("split_tone"), src, rec(record));
}

TEST(SplitToneShader, LightnessSelectsShadowMidtoneOrHighlightTerms) {
  const SplitToneParams record = with(kSplitZero, {{&SplitToneParams::shadowR, 0.2f},
                                                   {&SplitToneParams::shadowB, 0.1f},
                                                   {&SplitToneParams::shadowG, 0.05f},
                                                   {&SplitToneParams::highlightR, -0.2f},
                                                   {&SplitToneParams::highlightB, -0.1f},
                                                   {&SplitToneParams::highlightG, -0.3f},
                                                   {&SplitToneParams::midR, 0.3f}});
  // Lightness = max + min: black 0 (shadows, weight 0.7), grey 0.25 gives 0.5 (the
  // midtone term, red only, weight 0.7), grey 0.5 gives 1 and white 2 (highlights).
  const struct {
    const char* name;
    Rgba in, want;
  } cases[] = {
      {"black", grey(0.0f), {0.14f, 0.035f, 0.07f, 1.0f}},
      {"grey 0.25", grey(0.25f), {0.25f + 0.21f, 0.25f, 0.25f, 1.0f}},
      {"grey 0.5", grey(0.5f), {0.36f, 0.29f, 0.43f, 1.0f}},
      {"white", grey(1.0f), {0.86f, 0.79f, 0.93f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(images_near(split(row({c.in}), record), one(c.want)));
  }
}

TEST(SplitToneShader, RecordOrderIsRedBlueGreen) {
  // A lone offset in each slot moves exactly the channel the slot is named after.
  const struct {
    const char* name;
    float SplitToneParams::*field;
    Rgba in, want;
  } cases[] = {
      {"shadowR", &SplitToneParams::shadowR, grey(0.0f), {0.21f, 0.0f, 0.0f, 1.0f}},
      {"shadowB", &SplitToneParams::shadowB, grey(0.0f), {0.0f, 0.0f, 0.21f, 1.0f}},
      {"shadowG", &SplitToneParams::shadowG, grey(0.0f), {0.0f, 0.21f, 0.0f, 1.0f}},
      {"highlightR", &SplitToneParams::highlightR, grey(0.5f), {0.71f, 0.5f, 0.5f, 1.0f}},
      {"highlightB", &SplitToneParams::highlightB, grey(0.5f), {0.5f, 0.5f, 0.71f, 1.0f}},
      {"highlightG", &SplitToneParams::highlightG, grey(0.5f), {0.5f, 0.71f, 0.5f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(images_near(split(row({c.in}), with(kSplitZero, {{c.field, 0.3f}})), one(c.want)));
  }
}

TEST(SplitToneShader, WriterRecordTonesTheRightChannels) {
  // Blue shadows (240 degrees) at full amount: black gains blue only. Orange highlights
  // (30 degrees) push red up (clipped at 1) and blue down, leaving green.
  const SplitToneParams record = split_tone::split_tone_params(
      params_from(
          R"({"split-tone-amount": 1, "split-tone-shadow-hue": 240, "split-tone-highlight-hue": 30,
          "split-tone-highlight-strength": 1})"),
      {});
  const Image out = split(row({grey(0.0f), grey(1.0f)}), record);
  EXPECT_NEAR(out.at(0, 0).r, 0.0f, 1e-6f);
  EXPECT_NEAR(out.at(0, 0).g, 0.0f, 1e-6f);
  EXPECT_NEAR(out.at(0, 0).b, 0.14f, 2e-4f);
  EXPECT_NEAR(out.at(1, 0).r, 1.0f, 1e-6f);
  EXPECT_NEAR(out.at(1, 0).g, 1.0f, 1e-6f);
  EXPECT_NEAR(out.at(1, 0).b, 0.895f, 2e-4f);
}

TEST(SplitToneShader, AmountMixesOnlyWithProtectNeutrals) {
  const SplitToneParams base = with(kSplitZero, {{&SplitToneParams::shadowR, 0.2f},
                                                 {&SplitToneParams::shadowB, -0.1f},
                                                 {&SplitToneParams::shadowG, 0.15f},
                                                 {&SplitToneParams::highlightR, 0.1f},
                                                 {&SplitToneParams::highlightB, -0.25f},
                                                 {&SplitToneParams::highlightG, 0.05f},
                                                 {&SplitToneParams::midR, -0.2f}});
  const Image src = in_range_probe();
  const Image toned = split(src, with(base, {{&SplitToneParams::amount, 1.0f}}));
  EXPECT_TRUE(images_near(split(src, with(base, {{&SplitToneParams::amount, 0.0f}})), toned, {0.0f, 0.0f}));
  EXPECT_TRUE(images_near(
      split(src, with(base, {{&SplitToneParams::amount, 0.0f}, {&SplitToneParams::protectNeutrals, 0.51f}})),
      model::map_pixels(src,
                        [](Rgba c) {
                          return Rgba{c.r, c.g, c.b, 1.0f};
                        }),
      {1e-6f, 0.0f}));
  EXPECT_TRUE(images_near(
      split(src, with(base, {{&SplitToneParams::amount, 0.3f}, {&SplitToneParams::protectNeutrals, 0.5f}})),
      toned, {0.0f, 0.0f}));
}

// ---- colour wheels -------------------------------------------------------------------

const ColorWheelsParams kNeutralWheels{0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0};

// The neutral wheels with one wheel set to (r, g, b).
ColorWheelsParams with_lift(float r, float g, float b) {
  return with(
      kNeutralWheels,
      {{&ColorWheelsParams::liftR, r}, {&ColorWheelsParams::liftG, g}, {&ColorWheelsParams::liftB, b}});
}
ColorWheelsParams with_gamma(float r, float g, float b) {
  return with(
      kNeutralWheels,
      {{&ColorWheelsParams::gammaR, r}, {&ColorWheelsParams::gammaG, g}, {&ColorWheelsParams::gammaB, b}});
}
ColorWheelsParams with_gain(float r, float g, float b) {
  return with(
      kNeutralWheels,
      {{&ColorWheelsParams::gainR, r}, {&ColorWheelsParams::gainG, g}, {&ColorWheelsParams::gainB, b}});
}

Image wheels(const Image& src, const ColorWheelsParams& record) {
  return gpu_pass(function_named("color_wheels"), src, rec(record));
}

TEST(ColorWheelsShader, NeutralRecordClampsToUnitRange) {
  const Image src = wide_probe();
  const Image want = clamped_opaque(src);
  EXPECT_TRUE(images_near(wheels(src, kNeutralWheels), want, {1e-6f, 1e-5f}));
}

TEST(ColorWheelsShader, EachChannelUsesItsOwnWheel) {
  const struct {
    const char* name;
    ColorWheelsParams record;
    Rgba in, want;
  } cases[] = {
      {"lift on black", with_lift(0.1f, 0.2f, 0.3f), grey(0.0f), {0.1f, 0.2f, 0.3f, 1.0f}},
      {"lift fades out at white", with_lift(0.1f, 0.2f, 0.3f), grey(1.0f), {1.0f, 1.0f, 1.0f, 1.0f}},
      {"gain", with_gain(0.5f, 1.5f, 0.8f), grey(0.4f), {0.2f, 0.6f, 0.32f, 1.0f}},
      {"gamma is a reciprocal exponent",
       with_gamma(2.0f, 1.0f, 0.5f),
       grey(0.25f),
       {0.5f, 0.25f, 0.0625f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(images_near(wheels(row({c.in}), c.record), one(c.want), {2e-4f, 2e-3f}));
  }
}

TEST(ColorWheelsShader, GammaAtOrBelowZeroActsAsOneHundredth) {
  const Image src = row({grey(0.99f), grey(0.995f), grey(0.98f), grey(1.0f)});
  const Image want = model::map_pixels(src, [](Rgba c) {
    const float v = std::pow(c.r, 100.0f);
    return Rgba{v, v, v, 1.0f};
  });
  for (float gamma : {0.01f, 0.0f, -2.0f}) {
    SCOPED_TRACE(gamma);
    EXPECT_TRUE(images_near(wheels(src, with_gamma(gamma, gamma, gamma)), want, {2e-4f, 2e-3f}));
  }
}

// ---- colour space -------------------------------------------------------------------

const ColorspaceParams kToLinear = colorspace::to_linear_params();
const ColorspaceParams kToSrgb = colorspace::to_srgb_params();

Image convert(const Image& src, const ColorspaceParams& record) {
  return gpu_pass(function_named("colorspace"), src, rec(record));
}

// The largest half at or below x > 0 and the next half above it.
std::pair<float, float> halves_around(float x) {
  uint16_t h = float_to_half(x);
  if (half_to_float(h) > x) --h;
  return {half_to_float(h), half_to_float(static_cast<uint16_t>(h + 1))};
}

TEST(ColorspaceShader, LinearSegmentsReachUpToTheThresholds) {
  // Neither threshold is a half value; the closest halves on either side bracket it.
  const auto [lin_below, lin_above] = halves_around(0.04045f);
  const auto [srgb_below, srgb_above] = halves_around(0.0031308f);
  ASSERT_LE(lin_below, 0.04045f);
  ASSERT_GT(lin_above, 0.04045f);
  ASSERT_LE(srgb_below, 0.0031308f);
  ASSERT_GT(srgb_above, 0.0031308f);

  const Image to_lin = convert(row({grey(lin_below), grey(lin_above)}), kToLinear);
  EXPECT_NEAR(to_lin.at(0, 0).r, lin_below / 12.92f, 1e-9f);
  EXPECT_NEAR(to_lin.at(1, 0).r, std::pow((lin_above + 0.055f) / 1.055f, 2.4f), 1e-8f);
  const Image to_srgb = convert(row({grey(srgb_below), grey(srgb_above)}), kToSrgb);
  EXPECT_NEAR(to_srgb.at(0, 0).r, srgb_below * 12.92f, 1e-8f);
  EXPECT_NEAR(to_srgb.at(1, 0).r, 1.055f * std::pow(srgb_above, 1.0f / 2.4f) - 0.055f, 1e-6f);
  // The two segments meet at the threshold, so the neighbours stay in order.
  EXPECT_LT(to_lin.at(0, 0).r, to_lin.at(1, 0).r);
  EXPECT_LT(to_srgb.at(0, 0).r, to_srgb.at(1, 0).r);
}

TEST(ColorspaceShader, PowerCurveContinuesAboveOne) {
  // Unclamped: 1.5 and 4 convert along the curve, not to 1.
  const Image bright = convert(row({grey(1.5f), grey(4.0f)}), kToLinear);
  EXPECT_NEAR(bright.at(0, 0).r, std::pow(1.555f / 1.055f, 2.4f), 2e-3f);
  EXPECT_GT(bright.at(1, 0).r, 20.0f);
}

TEST(ColorspaceShader, DirectionsUndoEachOther) {
  // The intermediate is stored as half floats again, as between two passes.
  std::vector<Rgba> texels;
  for (int i = 0; i <= 15; ++i) {
    const float v = float(i) / 12.0f;  // 0 to 1.25
    texels.push_back({v, v * v, 0.003f + 0.04f * v, 0.3f});
  }
  const Image src = row(texels);
  for (const auto& [first, second] : {std::pair{kToLinear, kToSrgb}, std::pair{kToSrgb, kToLinear}}) {
    SCOPED_TRACE(first.direction);
    const Image mid = convert(src, first);
    const Image back = convert(half_image(mid.w, mid.h, mid.px), second);
    EXPECT_TRUE(images_near(back, src, {2e-5f, 2e-3f}));
  }
}

TEST(ColorspaceShader, PassesAlphaThroughAndSplitsDirectionAtOneHalf) {
  const Image src = row({{0.2f, 0.5f, 0.8f, 0.3f}, {0.6f, 0.1f, 0.02f, 0.0f}, {1.0f, 0.0f, 0.3f, 1.0f}});
  const Image to_lin = convert(src, kToLinear);
  const Image to_srgb = convert(src, kToSrgb);
  for (uint32_t x = 0; x < src.w; ++x) {
    EXPECT_EQ(to_lin.at(x, 0).a, src.at(x, 0).a);
    EXPECT_EQ(to_srgb.at(x, 0).a, src.at(x, 0).a);
  }
  // The test is "greater than 0.5".
  EXPECT_TRUE(images_near(convert(src, {0.5f, 0, 0, 0}), to_lin, {0.0f, 0.0f}));
  EXPECT_TRUE(images_near(convert(src, {0.51f, 0, 0, 0}), to_srgb, {0.0f, 0.0f}));
}

// ---- 3D LUT ------------------------------------------------------------------------

Image lut(const Image& src, const std::vector<model::Rgb>& lattice) {
  return gpu_pass(function_named("lut"), {{&src}}, {}, src.w, src.h, WGPUTextureFormat_RGBA32Float, &lattice);
}

TEST(LutShader, IdentityLatticeReturnsClampedInputAndAlpha) {
  const auto identity = lattice_of([](float r, float g, float b) { return model::Rgb{r, g, b}; });
  const Image src = wide_probe();
  const Image want = model::map_pixels(src, [](Rgba c) {
    return Rgba{clamp01(c.r), clamp01(c.g), clamp01(c.b), c.a};
  });
  EXPECT_TRUE(images_near(lut(src, identity), want, {2e-4f, 1e-3f}));
}

TEST(LutShader, AxesAreRedGreenBlue) {
  // Red read from the blue axis and blue from the red axis: a swapped lattice
  // orientation would leave the colours as they are.
  const auto swap = lattice_of([](float r, float g, float b) { return model::Rgb{b, g, r}; });
  const Image src = in_range_probe();
  const Image want = model::map_pixels(src, [](Rgba c) { return Rgba{c.b, c.g, c.r, c.a}; });
  EXPECT_TRUE(images_near(lut(src, swap), want, {2e-4f, 1e-3f}));
}

}  // namespace
}  // namespace vesko::testing
