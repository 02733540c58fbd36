#pragma once
// The CPU model of the whole chain, and the frames and table the chain tests feed it.
//
// model_chain runs the chain as the pass table routes it, every pass through the model
// of its effect with the record the record model makes: every intermediate stored as
// half floats, half-size blurs. Its result is the colour the output pass writes, in
// float, before the output image rounds it to 8 or 16 bits.
#include <cstdint>
#include <vector>

#include "gpu/cpu_model.h"
#include "params/params.h"

namespace vesko::model {

// How a float becomes the half float an rgba16float image holds: rounded to the nearest
// (IEEE's default, what a device may do), or toward zero, as the software Vulkan driver
// stores them (as_stored_half in shaders/fragment_input.wgsl).
enum class HalfRounding { Nearest, TowardZero };

// `lut`, when given, is a 33-point table.
Image model_chain(const Params& params, const Image& input, uint32_t frame_index,
                  const std::vector<float>* lut, HalfRounding rounding = HalfRounding::Nearest);

// Frame bytes as the renderer takes and gives them, and the colours they stand for.
Image from_rgba8(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height);
Image from_rgba64le(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height);
// Each channel clamped to 0..1 and rounded to 8 bits, as the rgba8unorm output stores it.
std::vector<uint8_t> to_rgba8(const Image& image);

// A smooth gradient with a bright block (2x2 or larger on even coordinates, so it
// survives the downsampling before the halation threshold) and some noise; RGBA8.
std::vector<uint8_t> test_frame(uint32_t w, uint32_t h, unsigned seed);

// A gentle, non-identity 33-point table: channels cross-mixed so a wrong axis order shows.
std::vector<float> test_lut();

// Settings the chain tests share: nearly every effect at a visible strength, the grain
// off, so that frames compare at any counter; and the grain with most effects, which
// agrees with the model where its jitter is whole (counters 1000, 2000...).
inline constexpr const char* kEverythingButGrain =
    R"({"no-grain": true, "exposure": 0.4, "contrast": 1.2, "fade": 0.3,
        "fade-color": "teal", "white-balance": 5200, "tint": 3, "bleach-bypass": 0.4,
        "halation-highlights-only": false, "halation-amount": 0.4,
        "halation-radius": 200, "bloom-radius": 300,
        "aberration": 1.5, "vignette-amount": 0.6, "vignette-size": 0.5,
        "lift-b": 0.05, "gamma-r": 1.2, "gain-g": 0.9,
        "split-tone-amount": 0.8, "split-tone-protect-neutrals": true,
        "camera-shake-amount": 2, "camera-shake-rate": 5})";
inline constexpr const char* kGrainWithEverything =
    R"({"grain-size": 0.41421356, "grain-iso": 3200, "grain-saturation": 0.8,
        "exposure": 0.3, "contrast": 1.1, "halation-amount": 0.5, "aberration": 1.5,
        "vignette-amount": 0.5, "gamma-g": 1.1, "split-tone-amount": 0.6,
        "camera-shake-amount": 2})";

}  // namespace vesko::model
