// The bloom and halation passes on the GPU: the halation's threshold, the downsampling
// copy, the blur steps with Gaussian and with the halation's weights, the halation's
// combine and the bloom's blend, against values that follow from the formulas directly.
// Their comparisons with the CPU model are rows of shader_model_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "effects/bloom.h"
#include "effects/halation.h"
#include "gpu/probe_images.h"
#include "gpu/shader_compare.h"
#include "support/params_from.h"

namespace vesko::testing {
namespace {

using bloom::BlendParams;

using halation::CombineParams;
using halation::ScatterBlurParams;
using halation::ThresholdParams;

Image constant(uint32_t w, uint32_t h, Rgba c) {
  return half_image_of(w, h, [&](uint32_t, uint32_t) { return c; });
}

// w x h black with one texel set.
Image impulse(uint32_t w, uint32_t h, uint32_t px, uint32_t py, Rgba c) {
  return half_image_of(w, h, [&](uint32_t x, uint32_t y) {
    return x == px && y == py ? c : Rgba{0.0f, 0.0f, 0.0f, 1.0f};
  });
}

// ---- threshold ------------------------------------------------------------------------

TEST(HalationThresholdShader, LargestChannelFadesInBetweenLowAndHigh) {
  const ThresholdParams record = halation::threshold_params({}, {});
  ASSERT_EQ(record.low, 0.65f);
  ASSERT_EQ(record.high, 0.75f);
  // Factor applied to the whole colour; 0.7 is stored as 0.70020 (factor 0.5029).
  const struct {
    const char* name;
    Rgba in;
    float factor, within;
  } cases[] = {
      {"max 0.6", {0.6f, 0.3f, 0.1f, 1.0f}, 0.0f, 0.0f},
      {"max 0.7 in green", {0.2f, 0.7f, 0.4f, 1.0f}, 0.5f, 0.004f},
      {"max 0.8", {0.8f, 0.5f, 0.1f, 1.0f}, 1.0f, 0.0f},
      {"saturated red", {1.0f, 0.0f, 0.0f, 0.2f}, 1.0f, 0.0f},
      {"max 0.9 in blue", {0.1f, 0.2f, 0.9f, 1.0f}, 1.0f, 0.0f},
      {"bright grey below", {0.64f, 0.64f, 0.64f, 1.0f}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image src = half_image(1, 1, {c.in});
    const Rgba out = gpu_pass(function_named("halation_threshold"), src, rec(record)).at(0, 0);
    const Rgba& in = src.at(0, 0);
    const float tol = c.within + 1e-6f;
    EXPECT_NEAR(out.r, in.r * c.factor, tol);
    EXPECT_NEAR(out.g, in.g * c.factor, tol);
    EXPECT_NEAR(out.b, in.b * c.factor, tol);
    EXPECT_EQ(out.a, 1.0f);
  }
}

// ---- blur steps with Gaussian weights ---------------------------------------------------

Image blur(const Image& src, float sigma, Axis axis) { return gpu_blur(gaussian_weights(sigma), axis, src); }

TEST(BlurStep, TinySigmaCopies) {
  // Sigma at or below 0.001: three taps, side weights 0, so only the centre tap counts.
  const Image src = gradient(5, 4, 0.5f);
  for (const auto& [sigma, axis] : {std::pair{0.001f, Axis::Horizontal}, std::pair{0.0f, Axis::Horizontal},
                                    std::pair{-1.0f, Axis::Vertical}}) {
    SCOPED_TRACE(sigma);
    EXPECT_TRUE(images_near(blur(src, sigma, axis), opaque(src), {1e-6f, 1e-6f}));
  }
}

TEST(DownsampleShader, CopyIntoHalfSizeAveragesTwoByTwoBlocks) {
  const Image src = half_image_of(8, 6, [](uint32_t x, uint32_t y) {
    return Rgba{float(x) / 8.0f, float(y) / 8.0f, float((x * 3 + y * 5) % 7) / 8.0f, 1.0f};
  });
  Image want(4, 3);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      const Rgba a = src.at(2 * x, 2 * y), b = src.at(2 * x + 1, 2 * y);
      const Rgba c = src.at(2 * x, 2 * y + 1), d = src.at(2 * x + 1, 2 * y + 1);
      want.at(x, y) = {(a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4, (a.b + b.b + c.b + d.b) / 4,
                       1.0f};
    }
  }
  EXPECT_TRUE(images_near(gpu_pass(function_named("downsample"), {{&src}}, {}, 4, 3), want, {1e-6f, 1e-6f}));
}

TEST(BlurStep, SigmaOneSpreadsAnImpulseOverSevenTaps) {
  // Weights exp(-i^2 / 2) for |i| <= 3, normalised; a texel 4 away receives nothing.
  double norm = 0.0;
  for (int i = -3; i <= 3; ++i) norm += std::exp(-i * i / 2.0);
  const Rgba value{1.0f, 0.5f, 0.25f, 1.0f};
  for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
    const bool horizontal = axis == Axis::Horizontal;
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    const uint32_t w = horizontal ? 9 : 3, h = horizontal ? 3 : 9;
    const Image src = horizontal ? impulse(9, 3, 4, 1, value) : impulse(3, 9, 1, 4, value);
    const Image out = blur(src, 1.0f, axis);
    Image want(w, h, {0.0f, 0.0f, 0.0f, 1.0f});
    for (int i = -4; i <= 4; ++i) {
      const float weight = std::abs(i) <= 3 ? static_cast<float>(std::exp(-i * i / 2.0) / norm) : 0.0f;
      const uint32_t k = static_cast<uint32_t>(4 + i);
      want.at(horizontal ? k : 1, horizontal ? 1 : k) = {value.r * weight, value.g * weight, value.b * weight,
                                                         1.0f};
    }
    EXPECT_TRUE(images_near(out, want, kHalfTarget));
    EXPECT_TRUE(images_near(
        out, model::render(w, h, [&](Vec2 uv) { return model::gaussian_blur(src, uv, 1.0f, axis); })));
  }
}

// The bloom's step: red as the full blur gives it, green and blue 0.
TEST(BlurStep, RedOnlyBlursRedAlone) {
  const Image src = gradient(9, 5, 0.7f);
  BlurWeights red_only = gaussian_weights(1.5f);
  red_only.red_only = true;
  for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
    const Image full = gpu_blur(gaussian_weights(1.5f), axis, src);
    const Image red = gpu_blur(red_only, axis, src);
    Image want = full;
    for (Rgba& p : want.px) p = {p.r, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(images_near(red, want, {0.0f, 0.0f}));
  }
}

TEST(BlurStep, BordersDoNotDarken) {
  // Taps past the edge read the edge texel, so a flat image stays flat everywhere.
  const Image src = constant(6, 4, {0.3f, 0.6f, 0.9f, 1.0f});
  for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
    EXPECT_TRUE(images_near(blur(src, 2.5f, axis), src, kHalfTarget));
  }
}

// ---- the halation's blur ---------------------------------------------------------------

// The writer's record for a 42 x 6 frame (half size 21 x 3) with a halation radius that
// gives base sigma 1: sigma (1, 0.62, 0.38), psf (1, 0.7) and (2.6, 0.3).
ScatterBlurParams halation_blur_record() {
  return halation::blur_params(testing::params_from(R"({"halation-radius": 360})"), {42, 6, 1});
}

TEST(HalationBlurStep, WriterRecordForBaseSigmaOne) {
  const ScatterBlurParams r = halation_blur_record();
  const float want_sigma[3] = {1.0f, 0.62f, 0.38f};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.sigma[c], want_sigma[c], 1e-6f) << c;
  EXPECT_NEAR(r.psf0[0], 1.0f, 1e-6f);
  EXPECT_NEAR(r.psf0[1], 0.7f, 1e-6f);
  EXPECT_NEAR(r.psf1[0], 2.6f, 1e-6f);
  EXPECT_NEAR(r.psf1[1], 0.3f, 1e-6f);
}

TEST(HalationBlurStep, BrightTexelSpreadsWidestInRedNarrowestInBlue) {
  const ScatterBlurParams record = halation_blur_record();
  const Image src = impulse(21, 3, 10, 1, {1.0f, 1.0f, 1.0f, 1.0f});
  const Image out = gpu_blur(halation::kEffect.blur_weights(rec(record)), Axis::Horizontal, src);
  EXPECT_TRUE(images_near(out, model::render(21, 3, [&](Vec2 uv) {
                            return model::halation_blur(src, uv, record, Axis::Horizontal);
                          })));

  // Radius ceil(1 * 2.6 * 3) = 8: a texel 8 away still receives red, 9 away nothing.
  EXPECT_GT(out.at(2, 1).r, 0.0f);
  EXPECT_EQ(out.at(1, 1).r, 0.0f);
  EXPECT_EQ(out.at(19, 1).r, 0.0f);
  // Second moment of each channel's spread along the row.
  double moment[3] = {0, 0, 0}, total[3] = {0, 0, 0};
  for (uint32_t x = 0; x < 21; ++x) {
    const Rgba& p = out.at(x, 1);
    const double d2 = (double(x) - 10.0) * (double(x) - 10.0);
    const float v[3] = {p.r, p.g, p.b};
    for (int k = 0; k < 3; ++k) moment[k] += d2 * v[k], total[k] += v[k];
  }
  EXPECT_GT(moment[0] / total[0], moment[1] / total[1]);
  EXPECT_GT(moment[1] / total[1], moment[2] / total[2]);
  EXPECT_LT(out.at(10, 1).r, out.at(10, 1).g);
  EXPECT_LT(out.at(10, 1).g, out.at(10, 1).b);
  EXPECT_GT(out.at(13, 1).r, out.at(13, 1).g);
  EXPECT_GT(out.at(13, 1).g, out.at(13, 1).b);
}

// ---- the halation's combine -----------------------------------------------------------

Image combine(const Image& base, const Image& scatter, const Image& core, const CombineParams& record) {
  return gpu_pass(function_named("halation_combine"), {{&base}, {&scatter}, {&core}}, rec(record), base.w,
                  base.h);
}

TEST(HalationCombineShader, AddsTheRingWithoutClamping) {
  const Image base = gradient(6, 4, 0.5f);
  const Image scatter = half_image_of(6, 4, [](uint32_t x, uint32_t y) {
    return Rgba{0.8f, 0.1f * float(x), 0.05f * float(y + x), 1.0f};
  });
  const Image core = half_image_of(6, 4, [](uint32_t x, uint32_t y) {
    return Rgba{0.3f, 0.2f, x == y ? 0.9f : 0.0f, 1.0f};
  });
  // sum(a, b, k) = a + k * b per colour channel, alpha 1.
  auto sum = [](const Image& a, const Image& b, float k) {
    Image out(a.w, a.h);
    for (size_t i = 0; i < a.px.size(); ++i) {
      out.px[i] = {a.px[i].r + k * b.px[i].r, a.px[i].g + k * b.px[i].g, a.px[i].b + k * b.px[i].b, 1.0f};
    }
    return out;
  };
  EXPECT_TRUE(images_near(combine(base, scatter, core, {1.0f, 0.0f, 0, 0}), sum(base, scatter, 1.0f)));
  EXPECT_TRUE(images_near(combine(base, scatter, core, {0.5f, 0.0f, 0, 0}), sum(base, scatter, 0.5f)));
  EXPECT_TRUE(images_near(combine(base, scatter, scatter, {0.7f, 1.0f, 0, 0}), opaque(base), {1e-6f, 1e-6f}));
  EXPECT_TRUE(images_near(combine(base, scatter, core, {0.0f, 1.0f, 0, 0}), opaque(base), {1e-6f, 1e-6f}));

  // Red: base u + 0.8 exceeds 1 towards the right and stays so in the float target.
  const Image out = combine(base, scatter, core, {1.0f, 0.0f, 0, 0});
  EXPECT_NEAR(out.at(5, 0).r, base.at(5, 0).r + scatter.at(5, 0).r, 1e-6f);
  EXPECT_GT(out.at(5, 0).r, 1.5f);
}

TEST(HalationCombineShader, HalationRecordSubtractsTheWholeCore) {
  // The writer's record for halation amount 0.4 has ring 1, so the table's combine row
  // in shader_model_test.cpp exercises the ring.
  const CombineParams record =
      halation::combine_params(testing::params_from(R"({"halation-amount": 0.4})"), {});
  ASSERT_EQ(record.ring, 1.0f);
}

// ---- the bloom's blend ----------------------------------------------------------------

Image blend(const Image& base, const Image& overlay, const BlendParams& record) {
  return gpu_pass(function_named("bloom_blend"), {{&base}, {&overlay}}, rec(record), base.w, base.h);
}

TEST(BloomBlendShader, OpacityAndOverlayExtremes) {
  const Image base = gradient(6, 4, 0.5f);
  const Image overlay = half_image_of(6, 4, [](uint32_t x, uint32_t y) {
    return Rgba{0.1f * float(x), 0.6f, 0.2f * float(y), 1.0f};
  });
  const Image black = constant(6, 4, {0.0f, 0.0f, 0.0f, 1.0f});
  const Image white = constant(6, 4, {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_TRUE(images_near(blend(base, overlay, {0.0f}), opaque(base), {1e-6f, 1e-6f}));
  EXPECT_TRUE(images_near(blend(base, black, {1.0f}), opaque(base), {1e-6f, 1e-6f}));
  EXPECT_TRUE(images_near(blend(base, white, {1.0f}), white, {1e-6f, 1e-6f}));
}

// The bloom's own blur and blend: the blurred copy is tinted pure red, so green and blue
// of the base pass unchanged.
TEST(BloomBlendShader, TheBloomIsTintedRed) {
  const Params params = testing::params_from(R"({"bloom-amount": 0.4})");
  const Image base = gradient(6, 4, 0.5f);
  const Image bright = half_image_of(6, 4, [](uint32_t x, uint32_t y) {
    return Rgba{0.15f * float(x), 0.9f, 0.2f * float(y), 1.0f};
  });
  const BlurWeights weights = bloom::kEffect.blur_weights(rec(bloom::blur_params(params, {12, 8, 1})));
  const Image overlay = gpu_blur(weights, Axis::Horizontal, bright);
  const Image out = blend(base, overlay, bloom::blend_params(params, {}));
  Image want(6, 4);
  for (size_t i = 0; i < want.px.size(); ++i) {
    const Rgba& b = base.px[i];
    const float screened = 1.0f - (1.0f - b.r) * (1.0f - overlay.px[i].r);
    want.px[i] = {b.r + 0.4f * (screened - b.r), b.g, b.b, 1.0f};
  }
  EXPECT_TRUE(images_near(out, want, {1e-6f, 1e-5f}));
  EXPECT_GT(overlay.at(3, 1).r, 0.1f) << "the overlay should carry red, or the test shows nothing";
}

}  // namespace
}  // namespace vesko::testing
