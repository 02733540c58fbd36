/*
 * Answers stage_shader lookups from one function-local static table that is built on the first
 * call and indexed by the enum's value, so the row order must track the Stage enum exactly.
 */
#include "passes/stages.h"

#include "passes/shader_sources.h"

namespace vesko {

// Returns a reference into a static array, so the row stays valid for the whole process. Each row
// gives seven initialisers, so form is zero-initialised to Plain and call_for stays null. Rows
// with reads_source set call with {src} rather than {c}, matching the rule that they must open a
// pass.
const StageShader& stage_shader(Stage stage) {
  using namespace shaders;
  // One row per effect function, in the order of the enum.
  static const StageShader kStages[] = {
      {"lut3d", &lut3d_wgsl, "", false, 1, true, "lut3d({c}, {t0}, samp)"},
      {"color_grade", &color_grade_wgsl, "ColorParams", false, 0, false, "color_grade({c}, {p})"},
      {"colorspace", &colorspace_wgsl, "ColorspaceParams", false, 0, false, "colorspace({c}, {p})"},
      {"threshold", &threshold_wgsl, "ThresholdParams", false, 0, false, "threshold({c}, {p})"},
      {"blur_copy", &gaussian_blur_wgsl, "", false, 0, false, "blur_copy({c})"},
      {"gaussian_blur", &gaussian_blur_wgsl, "BlurKernel", true, 0, false,
       "gaussian_blur({src}, samp, f, &{p})"},
      {"scatter_blur", &scatter_blur_wgsl, "ScatterKernel", true, 0, false,
       "scatter_blur({src}, samp, f, &{p})"},
      {"combine", &combine_wgsl, "CombineParams", false, 2, false,
       "combine({c}, f, {t0}, {t1}, samp, {p})"},
      {"screen_blend", &screen_blend_wgsl, "BlendParams", false, 1, false,
       "screen_blend({c}, f, {t0}, samp, {p})"},
      {"aberration", &aberration_wgsl, "AberrationParams", true, 0, false,
       "aberration({src}, samp, f, {p})"},
      {"grain", &grain_wgsl, "GrainParams", false, 0, false, "grain({c}, f, {p})"},
      {"vignette", &vignette_wgsl, "VignetteParams", false, 0, false, "vignette({c}, f, {p})"},
      {"color_wheels", &color_wheels_wgsl, "ColorWheelsParams", false, 0, false,
       "color_wheels({c}, {p})"},
      {"split_tone", &split_tone_wgsl, "SplitToneParams", false, 0, false, "split_tone({c}, {p})"},
      {"camera_shake", &camera_shake_wgsl, "ShakeParams", true, 0, false,
       "camera_shake({src}, samp, f, {p})"},
  };
  // Precondition: stage is one of the 15 enumerators; the cast gives its row position.
  return kStages[static_cast<int>(stage)];
}

}  // namespace vesko
