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

}  // namespace vesko::model
