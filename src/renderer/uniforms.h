#pragma once
// The uniform record of every pass, computed from the settings, the render constants,
// the frame size and the frame counter. Plain CPU code in 32-bit float arithmetic, in
// the order the look is defined with; kept apart from the GPU code so it can be tested
// alone.
#include <array>
#include <cstddef>
#include <cstdint>

#include "params/params.h"
#include "render_constants/render_constants.h"

namespace vesko::uniforms {

// The records as the shaders declare them in shaders/*.wgsl: the same field names, in
// the same order, every field a 32-bit float (vec2f and vec4f as arrays). Fields not
// set stay 0, pads included.
using vec2f = std::array<float, 2>;
using vec4f = std::array<float, 4>;

struct ColorParams {
  float contrast = 0, brightness = 0, saturation = 0, gamma = 0;
  float whiteBalance = 0, tint = 0, bleachBypass = 0, _pad = 0;
  float liftR = 0, liftG = 0, liftB = 0, _pad2 = 0;
};
static_assert(sizeof(ColorParams) == 48 && offsetof(ColorParams, whiteBalance) == 16 &&
                  offsetof(ColorParams, liftR) == 32,
              "ColorParams layout");

struct ColorspaceParams {
  float direction = 0, _pad0 = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(ColorspaceParams) == 16, "ColorspaceParams layout");

struct ThresholdParams {
  float low = 0, high = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(ThresholdParams) == 16 && offsetof(ThresholdParams, high) == 4,
              "ThresholdParams layout");

struct BlurParams {
  vec2f direction{};
  float sigma = 0, _pad = 0;
};
static_assert(sizeof(BlurParams) == 16 && offsetof(BlurParams, sigma) == 8, "BlurParams layout");

struct ScatterBlurParams {
  vec2f dir{}, _pad{};
  vec4f sigma{};
  vec2f psf0{}, psf1{};
};
static_assert(sizeof(ScatterBlurParams) == 48 && offsetof(ScatterBlurParams, sigma) == 16 &&
                  offsetof(ScatterBlurParams, psf0) == 32 && offsetof(ScatterBlurParams, psf1) == 40,
              "ScatterBlurParams layout");

struct CombineParams {
  float amount = 0, ring = 0;
  vec2f _pad{};
};
static_assert(sizeof(CombineParams) == 16 && offsetof(CombineParams, ring) == 4, "CombineParams layout");

struct AberrationParams {
  float offset = 0, _pad1 = 0, _pad2 = 0, _pad3 = 0;
};
static_assert(sizeof(AberrationParams) == 16, "AberrationParams layout");

struct BlendParams {
  float opacity = 0, hue = 0, tint = 0, ambient = 0;
};
static_assert(sizeof(BlendParams) == 16 && offsetof(BlendParams, tint) == 8, "BlendParams layout");

struct GrainParams {
  float size = 0, saturation = 0, time = 0, iso = 0;
};
static_assert(sizeof(GrainParams) == 16 && offsetof(GrainParams, iso) == 12, "GrainParams layout");

struct VignetteParams {
  float angle = 0, aspect = 0, _pad1 = 0, _pad2 = 0;
};
static_assert(sizeof(VignetteParams) == 16 && offsetof(VignetteParams, aspect) == 4, "VignetteParams layout");

struct ColorWheelsParams {
  float liftR = 0, liftG = 0, liftB = 0, _pad0 = 0;
  float gammaR = 0, gammaG = 0, gammaB = 0, _pad1 = 0;
  float gainR = 0, gainG = 0, gainB = 0, _pad2 = 0;
};
static_assert(sizeof(ColorWheelsParams) == 48 && offsetof(ColorWheelsParams, gammaR) == 16 &&
                  offsetof(ColorWheelsParams, gainR) == 32,
              "ColorWheelsParams layout");

// The triples are stored red, blue, green, as the shader declares them.
struct SplitToneParams {
  float shadowR = 0, shadowB = 0, shadowG = 0, _pad0 = 0;
  float highlightR = 0, highlightB = 0, highlightG = 0, _pad1 = 0;
  float midR = 0, amount = 0, protectNeutrals = 0, _pad2 = 0;
};
static_assert(sizeof(SplitToneParams) == 48 && offsetof(SplitToneParams, highlightR) == 16 &&
                  offsetof(SplitToneParams, midR) == 32,
              "SplitToneParams layout");

struct ShakeParams {
  float amplitude = 0, period1 = 0, period2 = 0, frame = 0;
};
static_assert(sizeof(ShakeParams) == 16 && offsetof(ShakeParams, frame) == 12, "ShakeParams layout");

struct Rgb {
  float r, g, b;
};

// A fully saturated, full-value colour of a hue in degrees.
Rgb hue_to_rgb(float hue);

// Size of the half-size images: half the frame, at least 1x1.
inline uint32_t half_size(uint32_t full) { return full / 2 > 1 ? full / 2 : 1; }

// Frame quantities the records depend on.
struct FrameInfo {
  uint32_t width;
  uint32_t height;
  uint32_t frame_index;  // already advanced for the frame being rendered
};

ColorParams neutral_color_params();
ColorParams color_params(const Params& p, const RenderConstants& rc);  // "no-color-settings" honoured
ThresholdParams threshold_params(const RenderConstants& rc);
BlurParams identity_blur_params();  // the downsampling copy
ScatterBlurParams scatter_params(const Params& p, const RenderConstants& rc, const FrameInfo& f,
                                 bool horizontal);
CombineParams combine_params(const Params& p, const RenderConstants& rc);
AberrationParams aberration_params(const Params& p);
BlurParams bloom_blur_params(const Params& p, const RenderConstants& rc, const FrameInfo& f, bool horizontal);
BlendParams blend_params(const Params& p);
GrainParams grain_params(const Params& p, const FrameInfo& f);
VignetteParams vignette_params(const Params& p);
ColorspaceParams colorspace_params(bool to_srgb);
ColorWheelsParams color_wheels_params(const Params& p);
SplitToneParams split_tone_params(const Params& p);
ShakeParams shake_params(const Params& p, const FrameInfo& f);

// Whether the colour wheel settings differ from neutral (NaN counts as not neutral).
bool color_wheels_active(const Params& p);

}  // namespace vesko::uniforms
