// The lens and film-texture shaders on the GPU: chromatic aberration, grain, vignette
// and camera shake, against values that follow from the formulas directly; grain by
// its noise-independent properties. Their comparisons with the CPU model (grain's only
// where the model's notes allow it) are rows of shader_model_test.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/aberration.h"
#include "effects/camera_shake.h"
#include "effects/grain.h"
#include "effects/vignette.h"
#include "gpu/probe_images.h"
#include "gpu/shader_compare.h"

namespace vesko::testing {
namespace {

using aberration::AberrationParams;
using camera_shake::ShakeParams;
using grain::GrainParams;
using vignette::VignetteParams;

// ---- chromatic aberration ------------------------------------------------------------

TEST(AberrationShader, ZeroOffsetIsIdentity) {
  const Image src = gradient(9, 7);
  EXPECT_TRUE(images_near(gpu_pass(function_named("aberration"), src, rec(AberrationParams{0, 0, 0, 0})),
                          opaque(src), {1e-6f, 1e-6f}));
}

TEST(AberrationShader, CentreStaysAndFullOffsetPinsBlueToTheCentre) {
  const Image src = gradient(9, 7);
  for (float offset : {0.2f, -0.1f, 1.0f}) {
    SCOPED_TRACE(offset);
    const Rgba centre =
        gpu_pass(function_named("aberration"), src, rec(AberrationParams{offset, 0, 0, 0})).at(4, 3);
    EXPECT_NEAR(centre.r, src.at(4, 3).r, 1e-6f);
    EXPECT_NEAR(centre.g, src.at(4, 3).g, 1e-6f);
    EXPECT_NEAR(centre.b, src.at(4, 3).b, 1e-6f);
  }
  // Offset 1: blue is read at the centre for every pixel, red twice as far out (the
  // corners read the edge texels), green where it is.
  const Image out = gpu_pass(function_named("aberration"), src, rec(AberrationParams{1.0f, 0, 0, 0}));
  for (uint32_t y = 0; y < 7; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      EXPECT_NEAR(out.at(x, y).b, src.at(4, 3).b, 1e-6f) << x << "," << y;
      EXPECT_NEAR(out.at(x, y).g, src.at(x, y).g, 1e-6f) << x << "," << y;
    }
  }
  EXPECT_NEAR(out.at(0, 0).r, src.at(0, 0).r, 1e-6f);
  EXPECT_NEAR(out.at(8, 6).r, src.at(8, 6).r, 1e-6f);
}

// ---- grain ---------------------------------------------------------------------------

Image grain(const Image& src, const GrainParams& record) {
  return gpu_pass(function_named("grain"), src, rec(record));
}

Image grey_ramp(uint32_t w, uint32_t h) {
  return half_image_of(w, h, [&](uint32_t x, uint32_t y) {
    const float t = float(x + w * y) / float(w * h - 1);
    return Rgba{t, t, t, 0.5f};
  });
}

TEST(GrainShader, IsoZeroReturnsTheInputExactly) {
  const Image src = ramp(8, 8);
  EXPECT_TRUE(images_near(grain(src, {0.0f, 0.3f, 7.0f, 0.0f}), opaque(src), {0.0f, 0.0f}));
}

TEST(GrainShader, SameTimeRepeatsDifferentTimeChanges) {
  const Image src = ramp(16, 16);
  const GrainParams record{0.0f, 0.3f, 7.0f, 1600.0f};
  const Image first = grain(src, record);
  EXPECT_TRUE(images_near(grain(src, record), first, {0.0f, 0.0f}));
  const Image next = grain(src, with(record, {{&GrainParams::time, 8.0f}}));
  size_t changed = 0;
  for (size_t i = 0; i < first.px.size(); ++i) changed += first.px[i].g != next.px[i].g;
  // Only pixels whose green is exactly 0 or 1 keep it: the overlay cannot move those.
  EXPECT_GE(changed, first.px.size() * 9 / 10);
}

TEST(GrainShader, SaturationZeroGivesTheSameNoiseInEveryChannel) {
  const Image src = grey_ramp(16, 16);
  const Image out = grain(src, {0.0f, 0.0f, 3.0f, 3200.0f});
  size_t moved = 0;
  for (size_t i = 0; i < out.px.size(); ++i) {
    EXPECT_EQ(out.px[i].r, out.px[i].g) << i;
    EXPECT_EQ(out.px[i].g, out.px[i].b) << i;
    moved += std::fabs(out.px[i].r - src.px[i].r) > 1e-3f;
  }
  EXPECT_GT(moved, out.px.size() / 2);
  // With saturation 1 the channels receive their own noise.
  const Image coloured = grain(src, {0.0f, 1.0f, 3.0f, 3200.0f});
  size_t differ = 0;
  for (const Rgba& p : coloured.px) differ += p.r != p.g || p.g != p.b;
  EXPECT_GT(differ, coloured.px.size() / 2);
}

TEST(GrainShader, StrengthFollowsIsoLinearlyUpTo3200) {
  // The noise does not depend on the ISO, so the change of each value is proportional
  // to iso / 3200, clamped at 1.
  const Image src = ramp(16, 16);
  const GrainParams full{0.0f, 0.3f, 11.0f, 3200.0f};
  const Image at_full = grain(src, full);
  const struct {
    float iso, fraction;
  } cases[] = {{400.0f, 0.125f}, {1600.0f, 0.5f}, {6400.0f, 1.0f}, {1e6f, 1.0f}, {-100.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iso);
    const Image out = grain(src, with(full, {{&GrainParams::iso, c.iso}}));
    Image want(src.w, src.h);
    for (size_t i = 0; i < src.px.size(); ++i) {
      const Rgba& s = src.px[i];
      const Rgba& f = at_full.px[i];
      want.px[i] = {s.r + c.fraction * (f.r - s.r), s.g + c.fraction * (f.g - s.g),
                    s.b + c.fraction * (f.b - s.b), 1.0f};
    }
    EXPECT_TRUE(images_near(out, want, {2e-6f, 1e-5f}));
  }
}

TEST(GrainShader, StatisticsAtAnArbitraryTime) {
  // Mid-grey input, frame-like time and size 0: the value-for-value model comparison
  // does not hold here, but the noise is centred and grows with the ISO.
  const Image src = half_image_of(16, 16, [](uint32_t, uint32_t) { return Rgba{0.4f, 0.4f, 0.4f, 1.0f}; });
  double previous_spread = 0.0;
  for (float iso : {400.0f, 1600.0f, 3200.0f}) {
    SCOPED_TRACE(iso);
    const Image out = grain(src, {0.0f, 0.3f, 123.0f, iso});
    double sum = 0.0, sum2 = 0.0;
    size_t n = 0;
    for (const Rgba& p : out.px) {
      for (float v : {p.r, p.g, p.b}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        sum += v;
        sum2 += double(v) * v;
        ++n;
      }
    }
    const double mean = sum / double(n);
    const double spread = std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean));
    // At 3200 the spread is about 0.06 per value (0.4 * 0.59 luma weight * noise of
    // deviation ~0.27); the mean of 768 correlated values stays well within 0.02.
    EXPECT_NEAR(mean, src.px[0].r, 0.02);
    EXPECT_GT(spread, previous_spread * 1.5);
    if (iso == 3200.0f) {
      EXPECT_GT(spread, 0.03);
      EXPECT_LT(spread, 0.12);
    }
    previous_spread = spread;
  }
}

// ---- vignette ------------------------------------------------------------------------

Image vignette(const Image& src, const VignetteParams& record) {
  return gpu_pass(function_named("vignette"), src, rec(record));
}

TEST(VignetteShader, AngleZeroIsIdentity) {
  const Image src = gradient(9, 7);
  EXPECT_TRUE(images_near(vignette(src, {0.0f, 1.0f, 0, 0}), opaque(src), {1e-6f, 1e-6f}));
}

TEST(VignetteShader, BlackBeyondAQuarterTurn) {
  const Image src = half_image_of(15, 9, [](uint32_t, uint32_t) { return Rgba{0.8f, 0.6f, 0.9f, 1.0f}; });
  const float angle = 4.0f;  // a quarter turn at distance 0.39
  const Image out = vignette(src, {angle, 1.0f, 0, 0});
  size_t black = 0;
  for (uint32_t y = 0; y < out.h; ++y) {
    for (uint32_t x = 0; x < out.w; ++x) {
      const Vec2 uv = model::fullscreen_uv(x, y, out.w, out.h);
      const double dist = 2.0 * std::hypot(uv.x - 0.5, uv.y - 0.5);
      const Rgba& p = out.at(x, y);
      if (dist * angle > 1.5708 + 1e-3) {
        ++black;
        EXPECT_LT(std::fabs(p.r) + std::fabs(p.g) + std::fabs(p.b), 1e-6f) << x << "," << y;
      } else if (dist * angle < 1.5) {
        EXPECT_GT(p.r, 0.0f) << x << "," << y;
      }
    }
  }
  EXPECT_GT(black, 40u);
  EXPECT_NEAR(out.at(7, 4).r, src.at(7, 4).r, 1e-6f);
}

TEST(VignetteShader, AspectScalesTheVerticalDistance) {
  // On a 15 x 5 frame, pixel (13, 2) is 0.4 right of the centre and (7, 4) 0.4 below
  // it, in texture coordinates.
  const Image src = half_image_of(15, 5, [](uint32_t, uint32_t) { return Rgba{0.5f, 0.5f, 0.5f, 1.0f}; });
  const Image round = vignette(src, {1.2f, 1.0f, 0, 0});
  EXPECT_NEAR(round.at(13, 2).r, round.at(7, 4).r, 1e-6f);
  const float v = std::cos(0.8f * 1.2f);
  EXPECT_NEAR(round.at(13, 2).r, 0.5f * v * v, 1e-5f);
  const Image squashed = vignette(src, {1.2f, 0.5f, 0, 0});
  EXPECT_NEAR(squashed.at(13, 2).r, round.at(13, 2).r, 1e-6f);
  EXPECT_GT(squashed.at(7, 4).r, round.at(7, 4).r + 0.05f);
}

// ---- camera shake --------------------------------------------------------------------

TEST(CameraShakeShader, AmplitudeZeroIsIdentityIncludingAlpha) {
  const Image src = gradient(9, 7);
  EXPECT_TRUE(
      images_near(gpu_pass(function_named("camera_shake"), src, rec(ShakeParams{0.0f, 60.0f, 78.0f, 17.0f})),
                  src, {1e-6f, 1e-6f}));
}

TEST(CameraShakeShader, FrameZeroMovesVerticallyBySinOfOnePointThree) {
  // An amplitude that makes amplitude * sin(1.3) exactly one texel of an 8-high image:
  // each row shows the row below it, the last row repeats, alpha comes along.
  const Image src = gradient(6, 8);
  const float amplitude = (1.0f / 8.0f) / std::sin(1.3f);
  const Image out =
      gpu_pass(function_named("camera_shake"), src, rec(ShakeParams{amplitude, 60.0f, 78.0f, 0.0f}));
  Image want(6, 8);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 6; ++x) want.at(x, y) = src.at(x, std::min(y + 1, 7u));
  EXPECT_TRUE(images_near(out, want, {1e-4f, 1e-4f}));
}

}  // namespace
}  // namespace vesko::testing
