#pragma once
// Composes one fragment shader from a run of effect functions, so effects that only
// read the pixel under them share a GPU pass instead of each writing and re-reading a
// full-size image.
#include <string>
#include <vector>

#include "effects/effect.h"
#include "params/pixel_format.h"
#include "passes/bindings.h"

namespace vesko {

// How the first effect of a pass gets its colour when it does not read the source
// itself: the source texel under the pixel (same-sized source), a bilinear sample at
// the pixel's uv (a source of another size, such as a downsampling read), or the
// pixel of the input frame, whose source is then a storage buffer of the frame's packed
// texels (PassSource::frame) rather than a texture.
enum class FirstRead { SameTexel, Filtered, PackedFrame };

// How a pass reads single texels of its source (the colour under the pixel, and
// `source_texel` in the effects): through the sampled view (`textureLoad`), or through
// a read-only storage view of the same rgba16float image, bound last
// (BindingRole::SourceTexels). On the software rasteriser the storage read costs well
// under half of the sampled one, and both give the same values.
enum class TexelReads { Sampled, Storage };

// What a composed pass reads: how its first effect gets its colour, the size of the
// source in texels (baked into the shader as Frag::size), how it reads texels, and the
// layout of the packed frame: one u32 a pixel (RGBA8, unpack4x8unorm) or two (16 bits
// a channel, unpack2x16unorm).
struct PassSource {
  FirstRead first_read;
  uint32_t width;
  uint32_t height;
  TexelReads texel_reads = TexelReads::Sampled;
  PixelFormat frame = PixelFormat::Rgba;
};

// What a pass writes: the colour, into a float or unorm target (the GPU converts it to
// 8 or 16 bits with rounding), or into an rgba16uint output of 16-bit frames each
// channel as round(clamp(c, 0, 1) * 65535), the 16-bit value itself.
enum class PassTarget { Colour, Uint16 };

// One effect of a composed pass and its call: the function's own, or the one compiled
// for a record that is the same on every frame (EffectFunction::fixed_call).
struct ComposedEffect {
  const EffectFunction* function;
  std::string call;
  // The call reads the effect's FrameValue, bound as a read-only storage buffer where
  // the record would be (BindingRole::FrameValue).
  bool reads_frame_value = false;
};

// The fragment shader of a pass that runs `effects` in order, and its bindings: the
// source and the sampler, each effect's further textures and record (or frame value)
// in order, and last, with storage texel reads of a texture source, its texel view.
// Only the first effect may read the source itself, and it must not when the source is
// the packed frame.
Shader compose_shader(const std::vector<ComposedEffect>& effects, const PassSource& source,
                      PassTarget target = PassTarget::Colour);

}  // namespace vesko
