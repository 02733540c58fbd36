// The effects' records bit for bit against hand-evaluated f32 values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/camera_shake.h"
#include "effects/color_wheels.h"
#include "effects/colorspace.h"
#include "effects/grade.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/record_math.h"
#include "effects/split_tone.h"
#include "effects/vignette.h"
#include "json/value.h"
#include "params/params.h"
#include "render_constants/render_constants.h"

namespace vesko {
namespace {

using aberration::aberration_params;
using aberration::AberrationParams;
using bloom::blend_params;
using bloom::BlendParams;
using bloom::BlurParams;
using camera_shake::shake_params;
using camera_shake::ShakeParams;
using color_wheels::color_wheels_params;
using color_wheels::ColorWheelsParams;
using colorspace::ColorspaceParams;
using grade::color_params;
using grade::ColorParams;
using grade::neutral_color_params;
using grain::grain_params;
using grain::GrainParams;
using halation::combine_params;
using halation::CombineParams;
using halation::ScatterBlurParams;
using halation::threshold_params;
using halation::ThresholdParams;
using split_tone::split_tone_params;
using split_tone::SplitToneParams;
using vignette::vignette_params;
using vignette::VignetteParams;

// Frame 1 of a 1080-line picture: at this height the blur sigmas come out unscaled, while 720
// lines scale them by 720 / 1080.
constexpr FrameInfo kFullHd{1920, 1080, 1};

// An empty object gives every setting its default.
Params settings(json::Object values = {}) { return Params(std::move(values)); }

// A record's floats in declaration order, for comparing whole records.
using Floats4 = std::array<float, 4>;
using Floats7 = std::array<float, 7>;
using Floats12 = std::array<float, 12>;
// Copies the record's bytes into floats, so the record must hold nothing but floats. The arrays
// then compare field by field with ==, where -0 equals 0 and a NaN field never matches.
template <typename Record>
std::array<float, sizeof(Record) / sizeof(float)> values(const Record& record) {
  std::array<float, sizeof(Record) / sizeof(float)> out;
  std::memcpy(out.data(), &record, sizeof record);
  return out;
}

// The radius, in taps, that the blur shaders derive from a record.
int blur_radius(float sigma) { return static_cast<int>(std::ceil(sigma * 3.0f)); }
// Takes the largest channel sigma times the larger of the two scales psf0[0] and psf1[0], times 3,
// rounded up. For {1, 0.62, 0.38}, {1, 0.7}, {2.6, 0.3} that is ceil(1 * 2.6 * 3) = 8.
int scatter_radius(const ScatterBlurParams& r) {
  const float smax = std::fmax(std::fmax(r.sigma[0], r.sigma[1]), r.sigma[2]);
  const float scale_max = std::fmax(r.psf0[0], r.psf1[0]);
  return static_cast<int>(std::ceil((smax * scale_max) * 3.0f));
}

// At the defaults the grade equals the neutral record, and the halation sigmas 2, 1.24, 0.76 are
// the base 2 times 1, 0.62 and 0.38.
TEST(Uniforms, FullHdWithEmptySettings) {
  const Params p = settings();
  EXPECT_EQ(values(color_params(p, kFullHd)), values(neutral_color_params()));
  EXPECT_EQ(values(threshold_params(p, kFullHd)), (Floats4{0.65f, 0.75f, 0.0f, 0.0f}));
  EXPECT_EQ(values(halation::blur_params(p, kFullHd)), (Floats7{2.0f, 1.24f, 0.76f, 1.0f, 0.7f, 2.6f, 0.3f}));
  EXPECT_EQ(values(combine_params(p, kFullHd)), (Floats4{0.25f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(bloom::blur_params(p, kFullHd).sigma, 5.0f);
  EXPECT_EQ(values(blend_params(p, kFullHd)), (Floats4{0.25f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(values(aberration_params(p, kFullHd)), (Floats4{0.00600000005f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(values(vignette_params(p, kFullHd)), (Floats4{0.39269909f, 0.875f, 0.0f, 0.0f}));
  EXPECT_EQ(values(grain_params(p, kFullHd)), (Floats4{0.0f, 0.3f, 1.0f, 400.0f}));
  // The shake periods are 30 / (0.5 + 0.01) = 58.823532 and 1.3 times that. The amplitude
  // 0.000390625 times 1920 is 0.75 pixels.
  EXPECT_EQ(values(shake_params(p, kFullHd)), (Floats4{0.00039062500f, 58.823532f, 76.470589f, 1.0f}));
  EXPECT_EQ(values(color_wheels_params(p, kFullHd)),
            (Floats12{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f}));
  // Lift is 0, gamma 1 and gain 1 throughout, so the wheels stay off although their record is
  // still built.
  EXPECT_FALSE(color_wheels::enabled(p));
}

TEST(Uniforms, NeutralAndColorspaceRecords) {
  // The neutral grade has contrast 1, white balance 6500 and zero lift. The two colour space
  // records differ only in their first field: 0 toward linear and 1 toward sRGB.
  EXPECT_EQ(values(neutral_color_params()),
            (Floats12{1.0f, 0.0f, 1.0f, 1.0f, 6500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(values(colorspace::to_linear_params()), (Floats4{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(values(colorspace::to_srgb_params()), (Floats4{1.0f, 0.0f, 0.0f, 0.0f}));
}

// Frame 2 changes only the grain time and the shake frame to 2.0; both blur records stay equal to
// those of frame 1.
TEST(Uniforms, FrameCounterDrivesGrainAndShakeOnly) {
  const Params p = settings();
  const FrameInfo second{1920, 1080, 2};
  EXPECT_EQ(grain_params(p, second).time, 2.0f);
  EXPECT_EQ(shake_params(p, second).frame, 2.0f);
  EXPECT_EQ(values(halation::blur_params(p, second)), values(halation::blur_params(p, kFullHd)));
  EXPECT_EQ(bloom::blur_params(p, second).sigma, bloom::blur_params(p, kFullHd).sigma);
  // The counter wraps; the largest value still converts to the nearest f32.
  EXPECT_EQ(grain_params(p, {1920, 1080, 4294967295u}).time, 4294967296.0f);
}

// Sigmas scale by height / 1080 in f32. For 720 lines the factor is 0.6666667, so bloom's 5
// becomes 3.3333335.
TEST(Uniforms, SigmasFollowTheFrameHeight) {
  const Params p = settings();
  const FrameInfo hd{1280, 720, 1};
  const ScatterBlurParams scatter = halation::blur_params(p, hd);
  EXPECT_EQ(scatter.sigma[0], 1.3333334f);  // halation base: (4 * 0.5) * 0.6666667
  EXPECT_EQ(bloom::blur_params(p, hd).sigma, 3.3333335f);

  // A zero height leaves the blur widths unscaled.
  struct Case {
    FrameInfo frame;
    float bloom_sigma;
  };
  // 1081 lines give 5 * 1081 / 1080 = 5.0046296, and 1 line gives 5 / 1080 = 0.0046296297; 0 lines
  // keep 5.
  const Case cases[] = {
      {{1921, 1081, 1}, 5.0046296f},
      {{1, 1, 1}, 0.0046296297f},
      {{0, 0, 1}, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame.width) + "x" + std::to_string(c.frame.height));
    EXPECT_EQ(bloom::blur_params(p, c.frame).sigma, c.bloom_sigma);
  }
}

// The hue in degrees wraps into one turn and falls in 60-degree sectors. 30 is halfway from red to
// yellow, 750 and -330 wrap to 30, and -30 becomes 330, giving (1, 0, 0.5).
TEST(HueToRgb, Sectors) {
  struct Case {
    float hue;
    Rgb rgb;
  };
  const Case cases[] = {
      {0.0f, {1.0f, 0.0f, 0.0f}},
      {30.0f, {1.0f, 0.5f, 0.0f}},
      {90.0f, {0.5f, 1.0f, 0.0f}},
      {210.0f, {0.0f, 0.5f, 1.0f}},
      {360.0f, {1.0f, 0.0f, 0.0f}},
      {-30.0f, {1.0f, 0.0f, 0.5f}},
      {750.0f, {1.0f, 0.5f, 0.0f}},
      {-330.0f, {1.0f, 0.5f, 0.0f}},
      // -0.00001 + 360 rounds to 360: sector 6 takes the last branch, still red.
      {-0.00001f, {1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hue);
    const Rgb got = hue_to_rgb(c.hue);
    EXPECT_EQ(got.r, c.rgb.r);
    EXPECT_EQ(got.g, c.rgb.g);
    EXPECT_EQ(got.b, c.rgb.b);
  }
}

// A NaN or infinite hue keeps red 1 and blue 0 but leaves green NaN. The infinite split-tone hue
// test below shows the record turning such a hue into zero offsets.
TEST(HueToRgb, NonFiniteHueLandsInSectorZero) {
  for (float hue : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    const Rgb got = hue_to_rgb(hue);
    EXPECT_EQ(got.r, 1.0f);
    EXPECT_TRUE(std::isnan(got.g));
    EXPECT_EQ(got.b, 0.0f);
  }
}

TEST(ColorParams, FadeWithWarmColourLeansTheLift) {
  // Fade 0.5 turns the default contrast 1 into 0.5 in the first field.
  const ColorParams r = color_params(settings({{"fade", 0.5}, {"fade-color", "warm"}}), kFullHd);
  // k = 0.025; lift = k * (0.7 * (hue colour - 1) + 1) = 0.025 * (1, 0.65, 0.3).
  EXPECT_EQ(values(r), (Floats12{0.5f, 0.0f, 1.0f, 1.0f, 6500.0f, 0.0f, 0.0f, 0.0f, 0.025f, 0.016249999f,
                                 0.0075000003f, 0.0f}));
}

// Only the exact lower-case text "warm" tints the lift. Other text, numbers, null and arrays all
// give the grey lift 0.025 on every channel.
TEST(ColorParams, UnknownOrNonTextFadeColourGivesGreyLift) {
  const std::vector<json::Value> colours = {"Warm", 5, "neutral", nullptr, json::Array{"warm"}};
  for (const json::Value& colour : colours) {
    const ColorParams r = color_params(settings({{"fade", 0.5}, {"fade-color", colour}}), kFullHd);
    EXPECT_EQ(r.liftR, 0.025f);
    EXPECT_EQ(r.liftG, 0.025f);
    EXPECT_EQ(r.liftB, 0.025f);
  }
}

// Exposure 2 lands as 0.2 and tint 25 as 0.25. Subtractive-sat 0.5 with richness 3 gives 1.5, and
// highlights 1 gives 0.5. Contrast, white balance and bleach bypass pass through unchanged.
TEST(ColorParams, EverySettingReachesItsField) {
  const Params p = settings({{"contrast", 1.5},
                             {"exposure", 2},
                             {"subtractive-sat", 0.5},
                             {"richness", 3},
                             {"highlights", 1},
                             {"white-balance", 3200},
                             {"tint", 25},
                             {"bleach-bypass", 0.4}});
  EXPECT_EQ(values(color_params(p, kFullHd)),
            (Floats12{1.5f, 0.2f, 1.5f, 0.5f, 3200.0f, 0.25f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
}

// The switch replaces the whole grade, fade and its colour included, with the neutral record.
TEST(ColorParams, NoColorSettingsSwitchGivesTheNeutralRecord) {
  const json::Object graded = {{"fade", 0.5}, {"contrast", 2}, {"fade-color", "teal"}};
  json::Object off = graded;
  off["no-color-settings"] = true;
  EXPECT_EQ(values(color_params(settings(off), kFullHd)), values(neutral_color_params()));
  // Only the JSON boolean true switches it.
  for (const json::Value& not_set : {json::Value(false), json::Value(1), json::Value("true")}) {
    json::Object o = graded;
    o["no-color-settings"] = not_set;
    EXPECT_EQ(values(color_params(settings(o), kFullHd)), values(color_params(settings(graded), kFullHd)));
    EXPECT_NE(values(color_params(settings(o), kFullHd)), values(neutral_color_params()));
  }
}

TEST(SplitToneParams, DefaultHuesStoredRedBlueGreen) {
  const SplitToneParams r = split_tone_params(settings({{"split-tone-amount", 1.0}}), kFullHd);
  // midR is the f32 product 0.3 * -0.1, one step away from the f32 nearest -0.03.
  EXPECT_EQ(values(r), (Floats12{0.15f, -0.15f, 0.0f, 0.0f, -0.075f, 0.075f, 0.0f, 0.0f, -0.0300000012f, 1.0f,
                                 0.0f, 0.0f}));
}

TEST(SplitToneParams, ProtectNeutralsIsAStrictSwitch) {
  struct Case {
    json::Value value;
    float expected;
  };
  const Case cases[] = {{true, 1.0f}, {false, 0.0f}, {1, 0.0f}, {"true", 0.0f}};
  for (const Case& c : cases) {
    const SplitToneParams r = split_tone_params(
        settings({{"split-tone-amount", 0.5}, {"split-tone-protect-neutrals", c.value}}), kFullHd);
    EXPECT_EQ(r.amount, 0.5f);
    EXPECT_EQ(r.protectNeutrals, c.expected);
  }
}

// period1 = 30 / (rate + 0.01), raised to 1 when it falls below. period2 = 1.3f times period1, so
// rate 0 gives 3000 and 3899.99976.
TEST(ShakeParams, PeriodIsKeptAtOneOrMore) {
  struct Case {
    double rate;
    float period1, period2;
  };
  const Case cases[] = {
      {0.0, 3000.0f, 3899.99976f},                        // 1.3 as f32 is just under 1.3
      {0.5, 58.823532f, 76.470589f}, {1e30, 1.0f, 1.3f},  // 30 / (rate + 0.01) far below 1
      {29.99, 1.0f, 1.3f},                                // 30 / 30 exactly 1
      {-0.02, 1.0f, 1.3f},                                // negative quotient
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const ShakeParams r = shake_params(settings({{"camera-shake-rate", c.rate}}), kFullHd);
    EXPECT_EQ(r.period1, c.period1);
    EXPECT_EQ(r.period2, c.period2);
  }
}

// The amplitude is 3 pixels per unit of amount over the frame width: 3 / 640 at amount 1. The
// frame counter 7 passes as 7.0.
TEST(ShakeParams, AmplitudeIsPixelsOfTheFrameWidth) {
  const ShakeParams r = shake_params(settings({{"camera-shake-amount", 1}}), {640, 480, 7});
  EXPECT_EQ(r.amplitude, 3.0f / 640.0f);
  EXPECT_EQ(r.frame, 7.0f);
}

// Bloom sigma is bloom-radius / 2 at 1080 lines. It is capped at 256 / 3 so that ceil(3 * sigma)
// stays at 256 taps. The cap bounds only from above, so negative infinity passes.
TEST(BlurBounds, BloomSigmaIsCappedAtTheTapLimit) {
  struct Case {
    double radius;
    float sigma;
  };
  const float cap = 256.0f / 3.0f;
  const Case cases[] = {
      {170.0, 85.0f},                                     // just under: untouched
      {170.66667, 85.333336f},                            // exactly on the cap: untouched
      {171.0, cap},                                       // just over
      {1e6, cap},                                         // huge
      {1e300, cap},                                       // infinite as f32
      {-1e300, -std::numeric_limits<float>::infinity()},  // the shader floors it at 0.001
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    const BlurParams r = bloom::blur_params(settings({{"bloom-radius", c.radius}}), kFullHd);
    EXPECT_EQ(r.sigma, c.sigma);
  }
  // The cap itself rounds to 256 taps, while the next float above it already needs 257.
  EXPECT_EQ(blur_radius(cap), 256);
  EXPECT_EQ(blur_radius(std::nextafter(cap, 1000.0f)), 257);
}

// Sigma is half of halation-radius at 1080 lines, and green and blue are 0.62 and 0.38 of it. The
// larger scale, 2.6, sets the reach in taps.
TEST(BlurBounds, ScatterSigmasUnderTheCapAreUntouched) {
  // base 32.5: (32.5 * 2.6) * 3 = 253.5 taps.
  const ScatterBlurParams r = halation::blur_params(settings({{"halation-radius", 65}}), kFullHd);
  EXPECT_EQ(r.sigma[0], 32.5f);
  EXPECT_EQ(r.sigma[1], 20.15f);
  EXPECT_EQ(r.sigma[2], 12.349999f);
  EXPECT_EQ(scatter_radius(r), 254);
}

// A sigma whose reach would pass 256 taps is scaled down. All three channels get the same factor,
// so the channel ratios and the psf scales stay as they were.
TEST(BlurBounds, HugeScatterSigmasScaleDownTogether) {
  const ScatterBlurParams r = halation::blur_params(settings({{"halation-radius", 1e6}}), kFullHd);
  EXPECT_EQ(scatter_radius(r), 256);
  EXPECT_NEAR(r.sigma[1] / r.sigma[0], 0.62f, 1e-6f);
  EXPECT_NEAR(r.sigma[2] / r.sigma[0], 0.38f, 1e-6f);
  // The rest of the record is unaffected.
  EXPECT_EQ(r.psf0[0], 1.0f);
  EXPECT_EQ(r.psf1[1], 0.3f);
}

TEST(BlurBounds, InfiniteScatterSigmasLandOnTheCap) {
  // 1e300 overflows f32 to infinity, yet the record still ends finite and exactly on the cap.
  const ScatterBlurParams r = halation::blur_params(settings({{"halation-radius", 1e300}}), kFullHd);
  EXPECT_EQ(scatter_radius(r), 256);
  EXPECT_TRUE(std::isfinite(r.sigma[0]) && std::isfinite(r.sigma[1]) && std::isfinite(r.sigma[2]));
}

// Any grain-size at or below -1, -1e300 included, becomes the default 0. Values above -1, such as
// -0.99999, pass unchanged.
TEST(GrainParams, SizeAtOrBelowMinusOneFallsBackToDefault) {
  struct Case {
    double size;
    float expected;
  };
  const Case cases[] = {{-1.0, 0.0f},  {-5.0, 0.0f},          {-1e300, 0.0f},
                        {-0.5, -0.5f}, {-0.99999, -0.99999f}, {2.0, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(grain_params(settings({{"grain-size", c.size}}), kFullHd).size, c.expected);
  }
}

// The wheels turn on once any lift differs from 0, or any gamma or gain from 1. -0.0 compares
// equal to 0, wrongly typed values take the defaults, and NaN compares unequal, so it counts as
// active.
TEST(ColorWheels, ActiveAtTheFirstNonNeutralValue) {
  struct Case {
    const char* name;
    json::Object values;
    bool active;
  };
  const Case cases[] = {
      {"explicit neutrals", {{"lift-r", 0}, {"gamma-g", 1.0}, {"gain-b", 1}}, false},
      {"negative zero lift", {{"lift-b", -0.0}}, false},
      {"wrong kinds fall back", {{"lift-r", "0.5"}, {"gain-g", true}, {"gamma-b", nullptr}}, false},
      {"lift", {{"lift-g", 0.01}}, true},
      {"gamma", {{"gamma-b", 0.999}}, true},
      {"gain", {{"gain-b", 2}}, true},
      {"NaN", {{"gain-r", std::numeric_limits<double>::quiet_NaN()}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(color_wheels::enabled(settings(c.values)), c.active);
  }
}

TEST(ColorWheels, RecordPassesValuesUnchanged) {
  const Params p = settings({{"lift-r", 0.1},
                             {"lift-g", 0.2},
                             {"lift-b", 0.3},
                             {"gamma-r", 1.1},
                             {"gamma-g", 1.2},
                             {"gamma-b", 1.3},
                             {"gain-r", 0.7},
                             {"gain-g", 0.8},
                             {"gain-b", 0.9}});
  // The record holds lift r, g, b, a zero pad, then gamma r, g, b, a pad, then gain r, g, b, a
  // pad. The values pass without scaling.
  EXPECT_EQ(values(color_wheels_params(p, kFullHd)),
            (Floats12{0.1f, 0.2f, 0.3f, 0.0f, 1.1f, 1.2f, 1.3f, 0.0f, 0.7f, 0.8f, 0.9f, 0.0f}));
}

// Settings far outside their useful range, one at a time and in the combinations where
// the arithmetic meets 0 x inf. A non-finite record value would let the shaders decide
// pixels by IEEE special cases; every record here must be finite.
TEST(ExtremeSettings, EveryColourRecordIsFinite) {
  const char* names[] = {"fade",
                         "contrast",
                         "exposure",
                         "subtractive-sat",
                         "richness",
                         "highlights",
                         "white-balance",
                         "tint",
                         "bleach-bypass",
                         "halation-amount",
                         "aberration",
                         "bloom-amount",
                         "grain-size",
                         "grain-saturation",
                         "grain-iso",
                         "vignette-amount",
                         "vignette-size",
                         "lift-r",
                         "gamma-g",
                         "gain-b",
                         "split-tone-amount",
                         "split-tone-pivot",
                         "split-tone-shadow-hue",
                         "split-tone-highlight-strength",
                         "split-tone-highlight-hue",
                         "camera-shake-amount",
                         "camera-shake-rate"};
  std::vector<json::Object> cases;
  for (const char* name : names) {
    // Each name gets both signs of three values. 1e39 lies past the float maximum and so is
    // infinite once converted. 65520 lies past 65504, the largest finite half float.
    for (double v : {1e39, -1e39, 1e30, -1e30, 65520.0, -65520.0}) {
      // Every case also sets split-tone-amount to 1. When name is that key itself, the initialiser
      // holds it twice, and the next line's assignment makes the tested value the one stored.
      cases.push_back({{name, v}, {"split-tone-amount", 1}});
      cases.back()[name] = v;
    }
  }
  // Fade 1 and subtractive-sat 0 meet an infinite partner. Shake rate -0.01 makes rate + 0.01
  // zero. Gain and lift put +inf and -inf on the same channel.
  cases.push_back({{"fade", 1}, {"contrast", 1e39}});
  cases.push_back({{"fade", 1e39}, {"contrast", 0}});
  cases.push_back({{"subtractive-sat", 1e30}, {"richness", 1e30}});
  cases.push_back({{"subtractive-sat", 0}, {"richness", -1e39}});
  cases.push_back({{"split-tone-amount", 1e39}, {"split-tone-shadow-hue", 0}});
  cases.push_back({{"camera-shake-amount", 1e39}, {"camera-shake-rate", -0.01}});
  cases.push_back({{"gain-r", 1e39}, {"lift-r", -1e39}});

  // Fails per field, naming the record and the field index, so one case can report several bad
  // fields.
  auto expect_finite = [](const auto& record, const char* what) {
    const auto fields = values(record);
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_TRUE(std::isfinite(fields[i])) << what << " field " << i << " is " << fields[i];
    }
  };
  // Inside this loop `values` names the settings object; the record helper is reached only through
  // expect_finite.
  for (const json::Object& values : cases) {
    const Params p = settings(values);
    std::string label;
    for (const auto& [name, value] : values) {
      label += name + "=" + (value.is_number() ? std::to_string(value.as_double()) : "?") + " ";
    }
    SCOPED_TRACE(label);
    expect_finite(color_params(p, kFullHd), "ColorParams");
    expect_finite(combine_params(p, kFullHd), "CombineParams");
    expect_finite(aberration_params(p, kFullHd), "AberrationParams");
    expect_finite(blend_params(p, kFullHd), "BlendParams");
    expect_finite(grain_params(p, kFullHd), "GrainParams");
    expect_finite(vignette_params(p, kFullHd), "VignetteParams");
    expect_finite(color_wheels_params(p, kFullHd), "ColorWheelsParams");
    expect_finite(split_tone_params(p, kFullHd), "SplitToneParams");
    expect_finite(shake_params(p, kFullHd), "ShakeParams");
  }
}

// Zero times an infinite setting takes the value that zero times any finite setting
// gives; an infinity alone becomes the largest finite value of its sign.
TEST(ExtremeSettings, InfiniteSettingsGiveDefinedRecords) {
  // Each case names one ColorParams field through a member pointer, together with the value that
  // field must take.
  struct Case {
    const char* name;
    json::Object values;
    float expected;
    float ColorParams::*field;
  };
  const Case cases[] = {
      {"fade 1 takes all contrast away", {{"fade", 1}, {"contrast", 1e39}}, 0.0f, &ColorParams::contrast},
      {"no saturation times any richness",
       {{"subtractive-sat", 0}, {"richness", 1e39}},
       0.0f,
       &ColorParams::saturation},
      {"gamma from infinite highlights",
       {{"highlights", 1e39}},
       -std::numeric_limits<float>::max(),
       &ColorParams::gamma},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(color_params(settings(c.values), kFullHd).*c.field, c.expected);
  }
  // An infinite hue has no colour: the split tone offsets it gives are 0.
  const SplitToneParams split =
      split_tone_params(settings({{"split-tone-amount", 1}, {"split-tone-shadow-hue", 1e39}}), kFullHd);
  // hue_to_rgb leaves green NaN for an infinite hue, yet all three shadow offsets come out 0.
  EXPECT_EQ(split.shadowR, 0.0f);
  EXPECT_EQ(split.shadowB, 0.0f);
  EXPECT_EQ(split.shadowG, 0.0f);
}

// Factors that scale colours into half-float images stop where the result would no
// longer fit; below that they pass unchanged.
TEST(ExtremeSettings, ColourFactorsStayWithinTheHalfFloatRange) {
  struct Case {
    const char* name;
    double value;
    float expected;
  };
  // Maps a setting name to the record field it reaches; every call also sets
  // split-tone-protect-neutrals to true.
  auto field = [](const char* name, double v) -> float {
    const Params p = settings({{name, v}, {"split-tone-protect-neutrals", true}});
    const std::string n = name;
    if (n == "bloom-amount") return blend_params(p, kFullHd).opacity;
    if (n == "halation-amount") return combine_params(p, kFullHd).amount;
    if (n == "grain-saturation") return grain_params(p, kFullHd).saturation;
    if (n == "split-tone-amount") return split_tone_params(p, kFullHd).amount;
    if (n == "bleach-bypass") return color_params(p, kFullHd).bleachBypass;
    return color_params(p, kFullHd).whiteBalance;  // white-balance
  };
  // Amounts stop at ±16384 and bleach bypass at 64, while 16000 and 1.5 sit below their limits and
  // pass unchanged. White balance stops at 0 from below.
  const Case cases[] = {
      {"bloom-amount", 1e30, 16384.0f},
      {"bloom-amount", -1e39, -16384.0f},
      {"bloom-amount", 16000.0, 16000.0f},
      {"halation-amount", 65520.0, 16384.0f},
      {"grain-saturation", -1e30, -16384.0f},
      {"split-tone-amount", 1e39, 16384.0f},
      {"bleach-bypass", 65520.0, 64.0f},
      {"bleach-bypass", 1.5, 1.5f},
      // Below 0 kelvin the white balance takes a logarithm of a negative number.
      {"white-balance", -65520.0, 0.0f},
      {"white-balance", 1000.0, 1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    EXPECT_EQ(field(c.name, c.value), c.expected);
  }
}

}  // namespace
}  // namespace vesko
