/*
 * Declarations only: each view names the text of one WGSL file, defined elsewhere at build time.
 * The stage table in stages.cpp stores the addresses of these views, which works because they are
 * namespace-scope objects with static storage; gaussian_blur_wgsl backs two rows there.
 */
#pragma once
// The WGSL sources under shaders/, compiled into the program as text at build time.
#include <string_view>

namespace vesko::shaders {
extern const std::string_view fullscreen_wgsl;
extern const std::string_view fragment_input_wgsl;
extern const std::string_view color_grade_wgsl;
extern const std::string_view split_tone_wgsl;
extern const std::string_view color_wheels_wgsl;
extern const std::string_view colorspace_wgsl;
extern const std::string_view lut3d_wgsl;
extern const std::string_view threshold_wgsl;
extern const std::string_view gaussian_blur_wgsl;
extern const std::string_view scatter_blur_wgsl;
extern const std::string_view combine_wgsl;
extern const std::string_view screen_blend_wgsl;
extern const std::string_view aberration_wgsl;
extern const std::string_view grain_wgsl;
extern const std::string_view vignette_wgsl;
extern const std::string_view camera_shake_wgsl;
}  // namespace vesko::shaders
