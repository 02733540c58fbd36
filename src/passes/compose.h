#pragma once
// Composes one fragment shader from a run of effect functions, so effects that only
// read the pixel under them share a GPU pass instead of each writing and re-reading a
// full-size image.
#include <string>
#include <vector>

#include "effects/effect.h"

namespace vesko {

enum class BindingKind { Texture2d, Texture3d, Sampler, Uniform, FrameBuffer };

// How the first effect of a pass gets its colour when it does not read the source
// itself: the source texel under the pixel (same-sized source), a bilinear sample at
// the pixel's uv (a source of another size, such as a downsampling read), or the
// pixel of the input frame, whose source is then a storage buffer of packed RGBA8
// texels (BindingKind::FrameBuffer) rather than a texture.
enum class FirstRead { SameTexel, Filtered, PackedFrame };

struct ComposedShader {
  std::string wgsl;
  // Binding i of group 0: the source at 0, the sampler at 1, then for each effect in
  // order its further textures and then its record, where it has them.
  std::vector<BindingKind> bindings;
};

// One effect of a composed pass and its call: the function's own, or the one compiled
// for a record that is the same on every frame (EffectFunction::fixed_call).
struct ComposedEffect {
  const EffectFunction* function;
  std::string call;
};

// `effects` runs in order; only the first may read the source itself. A pass reading
// the packed frame needs its size (`frame_width` x `frame_height`), and its first effect
// must not read the source itself.
ComposedShader compose_shader(const std::vector<ComposedEffect>& effects, FirstRead first_read,
                              uint32_t frame_width = 0, uint32_t frame_height = 0);

}  // namespace vesko
