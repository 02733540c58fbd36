// Every effect function on the GPU against its CPU model, as one table: a row per
// effect and case runs the effect's pass from the row's source images with the row's
// record into a target of the row's size, and compares each pixel with the effect's
// model (effect_models.h, the one the chain test runs) within the row's tolerance.
// The behaviour each effect must show (identities, impulse spreads, borders, axis and
// field order) is checked in shader_colour_test.cpp, shader_bloom_test.cpp and
// shader_lens_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/camera_shake.h"
#include "effects/color_wheels.h"
#include "effects/colorspace.h"
#include "effects/grade.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/split_tone.h"
#include "effects/vignette.h"
#include "gpu/effect_models.h"
#include "gpu/probe_images.h"
#include "gpu/record_models.h"
#include "gpu/shader_compare.h"
#include "passes/blur_step.h"
#include "support/params_from.h"

namespace vesko::testing {
namespace {

using aberration::AberrationParams;
using bloom::BlendParams;
using bloom::BlurParams;
using camera_shake::ShakeParams;
using grade::ColorParams;
using grain::GrainParams;
using split_tone::SplitToneParams;
using vignette::VignetteParams;

// A row's record: the one the shader gets, and the one its model gets. They are the same
// but for records made from settings, which the maker of src/effects makes for the
// shader and the record model (record_models.h) for the model, so that a field the
// maker gets wrong shows.
struct RowRecord {
  RowRecord(EffectRecord same = {}) : gpu(same), model(same) {}  // NOLINT: implicit
  RowRecord(EffectRecord for_gpu, EffectRecord for_model) : gpu(for_gpu), model(for_model) {}
  EffectRecord gpu, model;
};

struct ModelCase {
  // The effect function by its WGSL name, which also names its model; for a blur step the
  // effect whose blur it is.
  std::string_view effect;
  std::string_view name;       // the case
  std::vector<Image> sources;  // the pass's source, then its further textures; uploaded as rgba16float
  RowRecord record;            // none where empty
  uint32_t w, h;               // the target
  Tolerance tol;
  std::vector<model::Rgb> lattice = {};  // the 3D LUT as uploaded, where the effect reads one
  std::optional<Axis> blur = {};         // for a blur step (`effect` names the blur): its axis
  const Effect* blur_effect = nullptr;   // and the effect whose blur weights it uses
};

std::string test_name(const ModelCase& c) { return std::string(c.effect) + "_" + std::string(c.name); }

void PrintTo(const ModelCase& c, std::ostream* os) { *os << test_name(c); }

// The records of the pass `pass` (as the pass table names it) for these settings.
RowRecord from_settings(std::string_view pass, std::string_view settings,
                        const FrameInfo& frame = {1, 1, 1}) {
  const Params params = params_from(settings);
  for (const PassInfo& row : pass_table()) {
    if (row.name == pass) return {pass_record(&row, params, frame), model::record(pass, params, frame)};
  }
  throw std::invalid_argument("no pass " + std::string(pass));
}

// ---- the table ----------------------------------------------------------------------

ModelCase row(std::string_view effect, std::string_view name, std::vector<Image> sources, RowRecord record,
              uint32_t w, uint32_t h, Tolerance tol, std::vector<model::Rgb> lattice = {}) {
  return {effect, name, std::move(sources), std::move(record), w, h, tol, std::move(lattice)};
}

// A step of an effect's blur over a same-sized target.
ModelCase blur_row(const Effect& effect, std::string_view name, Image source, RowRecord record, Axis axis,
                   Tolerance tol) {
  const uint32_t w = source.w, h = source.h;
  return {effect.name, name, {std::move(source)}, std::move(record), w, h, tol, {}, axis, &effect};
}

std::vector<ModelCase> model_cases() {
  const Tolerance tol{2e-4f, 1e-3f};  // most rows'
  constexpr uint32_t kRun = kBlurRun, kGroup = kBlurGroup;

  // Colour grade.
  const Image in_range = in_range_probe();
  const ColorParams neutral = grade::neutral_color_params();
  const Tolerance grade_tol{3e-4f, 2e-3f};
  // Split tone: lightness (max + min) from 0 to 2 in small steps, through every
  // weight's ramp.
  const Image lightness_ramp = half_image_of(8, 4, [](uint32_t x, uint32_t y) {
    const float t = float(x + 8 * y) / 31.0f;
    return Rgba{t, t * t, 0.3f * t + 0.1f * float(x % 3), 1.0f};
  });
  const SplitToneParams distinct_offsets = with(SplitToneParams{}, {{&SplitToneParams::shadowR, 0.12f},
                                                                    {&SplitToneParams::shadowB, -0.07f},
                                                                    {&SplitToneParams::shadowG, 0.03f},
                                                                    {&SplitToneParams::highlightR, -0.05f},
                                                                    {&SplitToneParams::highlightB, 0.09f},
                                                                    {&SplitToneParams::highlightG, -0.11f},
                                                                    {&SplitToneParams::midR, 0.08f}});
  // Colour wheels, colour space and the 3D LUT: values outside [0, 1] too.
  const Image wide = wide_probe();
  const auto curved = lattice_of([](float r, float g, float b) {
    return model::Rgb{r * r, 1.0f - 0.5f * g + 0.2f * b, 0.3f * r + 0.6f * b * b - 0.1f};
  });

  // Threshold.
  const Image threshold_ramp = half_image_of(8, 4, [](uint32_t x, uint32_t y) {
    const float t = float(x + 8 * y) / 31.0f;  // 0 to 1 over the image
    return Rgba{0.5f + 0.5f * t, 0.9f * t, 1.1f * (1.0f - t), 0.4f};
  });
  // Gaussian blur: a bright texel in the middle of a patterned image.
  const Image blur_probe = half_image_of(9, 7, [](uint32_t x, uint32_t y) {
    return Rgba{float((x * 5 + y * 3) % 9) / 8.0f, x == 4 && y == 3 ? 4.0f : 0.1f * float(y), float(x) / 8.0f,
                1.0f};
  });
  // Scatter blur: a wide gradient, and a tall image with a bright row and stripes.
  const Image wide_gradient = gradient(21, 3, 0.5f);
  const Image tall = half_image_of(3, 21, [](uint32_t x, uint32_t y) {
    return Rgba{y == 7 ? 3.0f : 0.1f, float(x + y) / 23.0f, y % 4 == 0 ? 1.0f : 0.0f, 1.0f};
  });
  // Combine: a full-size base with half-size scatter and core; the bloom's blend: the same
  // base with a full-size and a half-size overlay.
  const Image base = gradient(8, 6, 0.5f);
  const Image half_scatter = half_image_of(4, 3, [](uint32_t x, uint32_t y) {
    return Rgba{0.9f - 0.2f * float(x), 0.3f * float(y), 0.5f, 1.0f};
  });
  const Image half_core = half_image_of(4, 3, [](uint32_t x, uint32_t y) {
    return Rgba{x == 1 ? 1.2f : 0.0f, 0.25f, 0.1f * float(x + y), 1.0f};
  });
  const Image overlay = half_image_of(8, 6, [](uint32_t x, uint32_t y) {
    return Rgba{0.12f * float(x), 0.8f - 0.1f * float(y), float((x + y) % 3) / 2.0f, 1.0f};
  });
  const Image half_overlay = half_image_of(4, 3, [](uint32_t x, uint32_t y) {
    return Rgba{0.3f * float(x), 0.5f, 0.4f * float(y), 1.0f};
  });

  // Grain, on power-of-two images, with a size without a rational relation to the
  // pixel grid and a time whose jitter is whole: the conditions under which the hash
  // agrees bit for bit (cpu_model.h).
  const float size_irrational = 0.41421356f;
  // Camera shake: the records of a 0.5 amount at rate 2.
  const char* kShake = R"({"camera-shake-amount": 0.5, "camera-shake-rate": 2})";

  return {
      row("grade", "gamma_2_2", {in_range}, rec(with(neutral, {{&ColorParams::gamma, 2.2f}})), 4, 3,
          grade_tol),
      row("grade", "gamma_0_45", {in_range}, rec(with(neutral, {{&ColorParams::gamma, 0.45f}})), 4, 3,
          grade_tol),
      row("grade", "contrast_and_brightness", {in_range},
          rec(with(neutral, {{&ColorParams::contrast, 1.4f}, {&ColorParams::brightness, -0.05f}})), 4, 3,
          grade_tol),
      row("grade", "lift_per_channel", {in_range},
          rec(with(
              neutral,
              {{&ColorParams::liftR, 0.05f}, {&ColorParams::liftG, -0.03f}, {&ColorParams::liftB, 0.1f}})),
          4, 3, grade_tol),
      row("grade", "saturation_1_6", {in_range}, rec(with(neutral, {{&ColorParams::saturation, 1.6f}})), 4, 3,
          grade_tol),
      row("grade", "white_balance_3200K", {in_range},
          rec(with(neutral, {{&ColorParams::whiteBalance, 3200.0f}})), 4, 3, grade_tol),
      row("grade", "white_balance_9000K", {in_range},
          rec(with(neutral, {{&ColorParams::whiteBalance, 9000.0f}})), 4, 3, grade_tol),
      row("grade", "white_balance_6501K", {in_range},
          rec(with(neutral, {{&ColorParams::whiteBalance, 6501.0f}})), 4, 3, grade_tol),
      row("grade", "white_balance_1500K", {in_range},
          rec(with(neutral, {{&ColorParams::whiteBalance, 1500.0f}})), 4, 3, grade_tol),
      row("grade", "tint_minus_0_7", {in_range}, rec(with(neutral, {{&ColorParams::tint, -0.7f}})), 4, 3,
          grade_tol),
      row("grade", "bleach_0_5", {in_range}, rec(with(neutral, {{&ColorParams::bleachBypass, 0.5f}})), 4, 3,
          grade_tol),
      // The bleach mix factor is not clamped.
      row("grade", "bleach_1_5", {in_range}, rec(with(neutral, {{&ColorParams::bleachBypass, 1.5f}})), 4, 3,
          grade_tol),
      // Just off the identities: the specialised shader may leave out exact ones only.
      row("grade", "gamma_0_98", {in_range}, rec(with(neutral, {{&ColorParams::gamma, 0.98f}})), 4, 3,
          grade_tol),
      row("grade", "gamma_1_05", {in_range}, rec(with(neutral, {{&ColorParams::gamma, 1.05f}})), 4, 3,
          grade_tol),
      row("grade", "contrast_1_02", {in_range}, rec(with(neutral, {{&ColorParams::contrast, 1.02f}})), 4, 3,
          grade_tol),
      row("grade", "fade_warm_from_settings", {in_range},
          from_settings("grade", R"({"fade": 0.3, "fade-color": "warm", "contrast": 1.1, "exposure": 0.5,
                                           "subtractive-sat": 0.9, "richness": 1.2, "highlights": 0.4})"),
          4, 3, grade_tol),
      row("grade", "all_settings", {in_range},
          from_settings("grade", R"({"fade": 0.1, "fade-color": "teal", "contrast": 0.8, "exposure": -0.4,
              "highlights": -0.6, "white-balance": 4300, "tint": 35, "bleach-bypass": 0.4})"),
          4, 3, grade_tol),

      row("split_tone", "from_settings", {lightness_ramp},
          from_settings(
              "split-tone",
              R"({"split-tone-amount": 0.8, "split-tone-shadow-hue": 200, "split-tone-highlight-hue": 40,
                  "split-tone-pivot": 0.5, "split-tone-highlight-strength": 0.7})"),
          8, 4, tol),
      row("split_tone", "protect_neutrals", {lightness_ramp},
          from_settings(
              "split-tone",
              R"({"split-tone-amount": 0.6, "split-tone-shadow-hue": 120, "split-tone-highlight-hue": 300,
                  "split-tone-protect-neutrals": true})"),
          8, 4, tol),
      row("split_tone", "distinct_offsets", {lightness_ramp}, rec(distinct_offsets), 8, 4, tol),

      row("color_wheels", "distinct_per_channel", {wide},
          rec(color_wheels::ColorWheelsParams{0.1f, -0.05f, 0.2f, 0, 0.8f, 1.2f, 2.0f, 0, 1.1f, 0.9f, 1.3f,
                                              0}),
          4, 3, {2e-4f, 2e-3f}),
      // Gammas of exactly 1: the wheels are compiled without the power.
      row("color_wheels", "lift_and_gain_only", {wide},
          rec(color_wheels::ColorWheelsParams{0.1f, -0.05f, 0.2f, 0, 1.0f, 1.0f, 1.0f, 0, 1.1f, 0.9f, 1.3f,
                                              0}),
          4, 3, {2e-4f, 2e-3f}),
      row("color_wheels", "from_settings", {wide},
          from_settings("color-wheels",
                        R"({"lift-r": -0.02, "lift-g": 0.04, "lift-b": 0.07, "gamma-r": 1.3, "gamma-g": 0.7,
                  "gamma-b": 1.05, "gain-r": 0.85, "gain-g": 1.2, "gain-b": 1.0})"),
          4, 3, {2e-4f, 2e-3f}),

      // Above 1 the power curves continue unclamped; below 0 the linear segments apply
      // (the power branch's NaN is never selected).
      row("colorspace", "to_linear", {wide}, rec(colorspace::to_linear_params()), 4, 3, {2e-6f, 2e-3f}),
      row("colorspace", "to_srgb", {wide}, rec(colorspace::to_srgb_params()), 4, 3, {2e-6f, 2e-3f}),

      // Between the lattice points.
      row("lut", "curved_lattice", {wide}, {}, 4, 3, tol, curved),

      row("halation_threshold", "render_constants", {threshold_ramp},
          from_settings("halation-threshold", "{}"), 8, 4, tol),
      row("halation_threshold", "low_0_2_high_0_9", {threshold_ramp},
          rec(halation::ThresholdParams{0.2f, 0.9f, 0, 0}), 8, 4, tol),

      blur_row(bloom::kEffect, "horizontal_sigma_1_5", blur_probe, rec(BlurParams{1.5f}), Axis::Horizontal,
               tol),
      blur_row(bloom::kEffect, "bloom_record_vertical", blur_probe,
               from_settings("bloom-blur-v", R"({"bloom-radius": 300})", {18, 14, 1}), Axis::Vertical, tol),
      // Each step spans several workgroups, whatever the run length and workgroup size:
      // whole runs along the axis (a run stride one short leaves texels unwritten), and
      // a last run of one texel along the shorter side of a portrait or landscape image
      // (a run count taken from the other axis dispatches too few workgroups).
      blur_row(bloom::kEffect, "horizontal_whole_runs", gradient(2 * kRun, kGroup + 1, 1.0f),
               rec(BlurParams{1.5f}), Axis::Horizontal, tol),
      blur_row(bloom::kEffect, "vertical_whole_runs", gradient(kGroup + 1, 2 * kRun, 1.0f),
               rec(BlurParams{1.5f}), Axis::Vertical, tol),
      blur_row(bloom::kEffect, "horizontal_portrait", gradient(kRun + 1, 2 * kGroup + kRun + 1, 1.0f),
               rec(BlurParams{1.5f}), Axis::Horizontal, tol),
      blur_row(bloom::kEffect, "vertical_landscape", gradient(2 * kGroup + kRun + 1, kRun + 1, 1.0f),
               rec(BlurParams{1.5f}), Axis::Vertical, tol),
      // 256 taps each side, the kernel's cap, over a row wider than the kernel.
      blur_row(bloom::kEffect, "horizontal_256_taps", gradient(520, 2, 1.0f), rec(BlurParams{85.33f}),
               Axis::Horizontal, tol),

      blur_row(halation::kEffect, "custom_horizontal", wide_gradient,
               rec(halation::ScatterBlurParams{{0.6f, 1.1f, 0.3f}, {0.5f, 0.4f}, {1.5f, 0.6f}}),
               Axis::Horizontal, tol),
      blur_row(halation::kEffect, "halation_record_vertical", tall,
               from_settings("halation-blur-v", R"({"halation-radius": 360})", {42, 6, 1}), Axis::Vertical,
               tol),

      row("halation_combine", "half_size_scatter_and_core", {base, half_scatter, half_core},
          from_settings("halation-combine", R"({"halation-amount": 0.4})"), 8, 6, tol),

      row("bloom_blend", "opacity_0_7", {base, overlay}, rec(BlendParams{0.7f}), 8, 6, tol),
      row("bloom_blend", "opacity_above_1", {base, overlay}, rec(BlendParams{1.6f}), 8, 6, tol),
      row("bloom_blend", "half_size_overlay_bloom_record", {base, half_overlay},
          from_settings("bloom-blend", R"({"bloom-amount": 0.25})"), 8, 6, tol),

      row("aberration", "from_settings", {gradient(9, 7)},
          from_settings("aberration", R"({"aberration": 10})"), 9, 7, tol),
      row("aberration", "offset_0_05", {gradient(9, 7)}, rec(AberrationParams{0.05f, 0, 0, 0}), 9, 7, tol),
      row("aberration", "offset_minus_0_15", {gradient(9, 7)}, rec(AberrationParams{-0.15f, 0, 0, 0}), 9, 7,
          tol),

      row("grain", "time_0_iso_400", {ramp(8, 8)}, rec(GrainParams{size_irrational, 0.3f, 0.0f, 400.0f}), 8,
          8, tol),
      row("grain", "time_1000_iso_1600", {ramp(16, 8)},
          rec(GrainParams{size_irrational, 0.3f, 1000.0f, 1600.0f}), 16, 8, tol),
      row("grain", "time_0_colour_noise_full", {ramp(16, 16)},
          rec(GrainParams{size_irrational, 1.0f, 0.0f, 3200.0f}), 16, 16, tol),
      row("grain", "time_1000_mono", {ramp(8, 16)}, rec(GrainParams{size_irrational, 0.0f, 1000.0f, 800.0f}),
          8, 16, tol),

      row("vignette", "from_settings", {gradient(9, 7)},
          from_settings("vignette", R"({"vignette-amount": 0.6, "vignette-size": 0.3})"), 9, 7, tol),
      row("vignette", "angle_1_2_aspect_0_75", {gradient(9, 7)}, rec(VignetteParams{1.2f, 0.75f, 0, 0}), 9, 7,
          tol),
      row("vignette", "angle_2_5_aspect_1_5", {gradient(9, 7)}, rec(VignetteParams{2.5f, 1.5f, 0, 0}), 9, 7,
          tol),

      row("camera_shake", "frame_0", {gradient(8, 6)}, rec(ShakeParams{0.07f, 60.0f, 78.0f, 0.0f}), 8, 6,
          tol),
      row("camera_shake", "frame_5_from_settings", {gradient(8, 6)},
          from_settings("camera-shake", kShake, {8, 6, 5}), 8, 6, tol),
      row("camera_shake", "frame_40_from_settings", {gradient(8, 6)},
          from_settings("camera-shake", kShake, {8, 6, 40}), 8, 6, tol),
      row("camera_shake", "large_amplitude_clamps_to_the_border", {gradient(8, 6)},
          rec(ShakeParams{0.6f, 3.0f, 3.9f, 2.0f}), 8, 6, tol),
  };
}

// ---- the test -----------------------------------------------------------------------

class ShaderModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ShaderModel, MatchesTheCpuModel) {
  const ModelCase& c = GetParam();
  ASSERT_FALSE(c.sources.empty());
  const EffectRecord& record = c.record.gpu;

  // The model reads the lattice as the texture stores it.
  std::vector<model::Rgb> stored;
  for (const model::Rgb& e : c.lattice) stored.push_back({half_round(e.r), half_round(e.g), half_round(e.b)});
  model::PassInputs in{c.sources[0], {}, c.record.model, stored};
  for (size_t i = 1; i < c.sources.size(); ++i) in.more.push_back(&c.sources[i]);

  if (c.blur) {
    EXPECT_TRUE(images_near(gpu_blur(c.blur_effect->blur_weights(record), *c.blur, c.sources[0]),
                            model::run_blur(in, *c.blur), c.tol));
    return;
  }
  std::vector<Input> sources;
  for (const Image& image : c.sources) sources.push_back({&image});
  const Image got = gpu_pass(function_named(c.effect), sources, record, c.w, c.h,
                             WGPUTextureFormat_RGBA32Float, c.lattice.empty() ? nullptr : &c.lattice);
  EXPECT_TRUE(images_near(got, model::run_effect(c.effect, in, c.w, c.h), c.tol));
}

INSTANTIATE_TEST_SUITE_P(Effects, ShaderModel, ::testing::ValuesIn(model_cases()),
                         [](const ::testing::TestParamInfo<ModelCase>& param) {
                           return test_name(param.param);
                         });

}  // namespace
}  // namespace vesko::testing
