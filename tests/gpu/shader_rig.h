#pragma once
// Runs one effect function as a full-screen pass, or one blur step, on tiny images, on
// the machine's GPU device, through the same composition, bindings, weights and compute
// steps as the renderer, and reads the target back as floats. One device serves the
// whole test run.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "effects/effect.h"
#include "passes/bindings.h"
#include "passes/resources.h"
#include "renderer/gpu_device.h"

namespace vesko::testing {

// A fragment shader (entry "fs") that returns its source unchanged: binds a source and
// a sampler.
inline constexpr std::string_view kPassthroughFragment = R"(
@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@fragment fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {
  return textureSample(src, samp, uv);
}
)";

// RGBA floats, rows from the top.
struct FloatImage {
  uint32_t width = 0, height = 0;
  std::vector<float> rgba;
  float at(uint32_t x, uint32_t y, int channel) const { return rgba[(size_t(y) * width + x) * 4 + channel]; }
};

FloatImage make_image(uint32_t width, uint32_t height, float (*fill)(uint32_t x, uint32_t y, int c));

struct Source {
  const FloatImage* image;
  WGPUTextureFormat format = WGPUTextureFormat_RGBA16Float;  // or RGBA8Unorm
};

class ShaderRig {
 public:
  static ShaderRig& instance();  // brings the device up on first use

  // Draws `function` into a width x height target of `target_format`: the first source is
  // the pass's source, the others (or the 3D LUT, as RGB triples of a 33-point
  // lattice) its further textures, and `record` its record. The result as floats
  // (RGBA8 as byte / 255).
  FloatImage run(const EffectFunction& function, const std::vector<Source>& sources,
                 const EffectRecord& record, uint32_t width, uint32_t height,
                 WGPUTextureFormat target_format = WGPUTextureFormat_RGBA32Float,
                 const std::vector<float>* lut_rgb = nullptr);

  // Uploads RGBA8 bytes, draws one pass of `function` into an RGBA8 target of the same
  // size and returns the bytes.
  std::vector<uint8_t> run_bytes(const EffectFunction& function, const std::vector<uint8_t>& rgba,
                                 uint32_t width, uint32_t height, const EffectRecord& record);
  // One step of a blur with these weights along `axis`, as the renderer's compute step,
  // into an rgba16float target of the source's size.
  FloatImage blur(const BlurWeights& weights, Axis axis, const Source& source);
  // The same for a hand-written fragment shader that binds only a source and a sampler.
  std::vector<uint8_t> run_bytes(std::string_view fragment, const std::vector<uint8_t>& rgba, uint32_t width,
                                 uint32_t height);

  WGPUDevice device() const { return gpu_.device.get(); }

 private:
  ShaderRig();
  gpu::Texture upload(const Source& source);
  std::vector<uint8_t> draw(Shader shader, const std::vector<WGPUTexture>& sources, WGPUTexture lut,
                            const std::vector<uint8_t>& record, uint32_t width, uint32_t height,
                            WGPUTextureFormat target_format, uint32_t bytes_per_pixel);

  GpuDevice gpu_;
  gpu::Sampler sampler_;
  gpu::ShaderModule vertex_;
};

}  // namespace vesko::testing
