#pragma once
// Shared helpers of the shader tests: tiny images in the form the GPU receives them,
// one pass of an effect function on the rig, and comparison with the CPU model.
//
// Source images are built half-rounded (what an rgba16float upload stores), so the
// model and the GPU start from identical values and only the shader arithmetic can
// differ; targets are read back as rgba32float, but for the blur steps' (rgba16float).
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/chain.h"
#include "gpu/cpu_model.h"
#include "gpu/shader_rig.h"

namespace vesko::testing {

using model::Image;
using model::Rgba;
using model::Vec2;

// x as stored in an rgba16float texel.
float half_round(float x);

// A w x h image from texels in row order (w * h of them), every value half-rounded.
Image half_image(uint32_t w, uint32_t h, const std::vector<Rgba>& texels);
// A w x h image whose texel (x, y) is f(x, y), half-rounded.
template <typename F>
Image half_image_of(uint32_t w, uint32_t h, F f) {
  std::vector<Rgba> texels;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) texels.push_back(f(x, y));
  return half_image(w, h, texels);
}

struct Input {
  const Image* image;
  WGPUTextureFormat format = WGPUTextureFormat_RGBA16Float;
};

// One pass of `function` into a w x h target, read back as floats.
Image gpu_pass(const EffectFunction& function, const std::vector<Input>& sources, const EffectRecord& record,
               uint32_t w, uint32_t h, WGPUTextureFormat target = WGPUTextureFormat_RGBA32Float,
               const std::vector<model::Rgb>* lattice = nullptr);

// Shorthand for the common case: one same-sized rgba16float source.
inline Image gpu_pass(const EffectFunction& function, const Image& src, const EffectRecord& record) {
  return gpu_pass(function, {{&src}}, record, src.w, src.h);
}

// One step of a blur with these weights along `axis`, over a same-sized rgba16float
// target as the renderer's.
Image gpu_blur(const BlurWeights& weights, Axis axis, const Image& src);

// The effect function of the chain's passes with this WGSL name.
const EffectFunction& function_named(std::string_view name);

// A record as the rig takes it.
template <typename Record>
EffectRecord rec(const Record& r) {
  return {r};
}

// A copy of `r` with some fields replaced: {{&Record::field, value}, ...}.
template <typename Record>
Record with(Record r, std::initializer_list<std::pair<float Record::*, float>> fields) {
  for (const auto& [field, v] : fields) r.*field = v;
  return r;
}

// |got - want| <= max(abs, rel * |want|) per channel.
struct Tolerance {
  float abs = 2e-4f;
  float rel = 1e-3f;
};

// A result stored in an rgba16float target, as the blur steps write theirs, against its
// exact value: the software driver cuts the mantissa toward zero, by less than 2^-10.
inline constexpr Tolerance kHalfTarget{1e-6f, 1e-3f};

::testing::AssertionResult images_near(const Image& got, const Image& want, Tolerance tol = {});

// The GPU pass against model_fn(uv) at every pixel centre of the w x h target.
template <typename F>
::testing::AssertionResult pass_matches(const EffectFunction& function, const std::vector<Input>& sources,
                                        const EffectRecord& record, uint32_t w, uint32_t h, F model_fn,
                                        Tolerance tol = {}) {
  return images_near(gpu_pass(function, sources, record, w, h), model::render(w, h, model_fn), tol);
}

}  // namespace vesko::testing
