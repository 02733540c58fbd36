#pragma once
// The uniform record of every pass, computed from the settings, the render constants,
// the frame size and the frame counter. Plain CPU code in 32-bit float arithmetic, in
// the order the look is defined with; kept apart from the GPU code so it can be tested
// alone. A record is a flat array of 4 or 12 floats in WGSL declaration order, pads 0.
#include <array>
#include <cstdint>

#include "params/params.h"
#include "render_constants/render_constants.h"

namespace vesko::uniforms {

using Record16 = std::array<float, 4>;
using Record48 = std::array<float, 12>;

struct Rgb {
  float r, g, b;
};

// A fully saturated, full-value colour of a hue in degrees.
Rgb hue_to_rgb(float hue);

// Frame quantities the records depend on.
struct FrameInfo {
  uint32_t width;
  uint32_t height;
  uint32_t frame_index;  // already advanced for the frame being rendered
};

Record48 neutral_color_params();                                    // ColorParams
Record48 color_params(const Params& p, const RenderConstants& rc);   // "no-color-settings" honoured
Record16 threshold_params(const RenderConstants& rc);               // ThresholdParams
Record16 identity_blur_params();                                    // BlurParams, downsampling copy
Record48 scatter_params(const Params& p, const RenderConstants& rc, const FrameInfo& f,
                        bool horizontal);                           // ScatterBlurParams
Record16 combine_params(const Params& p, const RenderConstants& rc);  // CombineParams
Record16 aberration_params(const Params& p);                        // AberrationParams
Record16 bloom_blur_params(const Params& p, const RenderConstants& rc, const FrameInfo& f,
                           bool horizontal);                        // BlurParams
Record16 blend_params(const Params& p);                             // BlendParams
Record16 grain_params(const Params& p, const FrameInfo& f);         // GrainParams
Record16 vignette_params(const Params& p);                          // VignetteParams
Record16 colorspace_params(bool to_srgb);                           // ColorspaceParams
Record48 color_wheels_params(const Params& p);                      // ColorWheelsParams
Record48 split_tone_params(const Params& p);                        // SplitToneParams
Record16 shake_params(const Params& p, const FrameInfo& f);         // ShakeParams

// Whether the colour wheel settings differ from neutral (NaN counts as not neutral).
bool color_wheels_active(const Params& p);

}  // namespace vesko::uniforms
