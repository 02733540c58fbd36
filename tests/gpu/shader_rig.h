#pragma once
// Runs one fragment source as a full-screen pass on tiny images, on the machine's GPU
// device, and reads the target back as floats. One device serves the whole test run.
#include <cstdint>
#include <string_view>
#include <vector>

#include "renderer/gpu_device.h"
#include "renderer/resources.h"

namespace vesko::testing {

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

  // Draws `fragment` into a width x height target of `target_format` with the sources
  // bound in layout order (a 3D LUT, when given, is bound after the first source) and
  // `record` as the uniform. The result as floats (RGBA8 targets as byte / 255).
  FloatImage run(std::string_view fragment, LayoutKind layout, const std::vector<Source>& sources,
                 const std::vector<float>& record, uint32_t width, uint32_t height,
                 WGPUTextureFormat target_format = WGPUTextureFormat_RGBA32Float,
                 const std::vector<float>* lut_rgb = nullptr);

  // Uploads RGBA8 bytes, draws one pass of `fragment` (standard layout) into an RGBA8
  // target of the same size and returns the bytes.
  std::vector<uint8_t> run_bytes(std::string_view fragment, const std::vector<uint8_t>& rgba,
                                 uint32_t width, uint32_t height, const std::vector<float>& record);

  WGPUDevice device() const { return gpu_.device.get(); }

 private:
  ShaderRig();
  gpu::Texture upload(const Source& source);
  std::vector<uint8_t> draw(std::string_view fragment, LayoutKind layout,
                            const std::vector<WGPUTexture>& sources, WGPUTexture lut,
                            const std::vector<float>& record, uint32_t width, uint32_t height,
                            WGPUTextureFormat target_format, uint32_t bytes_per_pixel);

  GpuDevice gpu_;
  gpu::Sampler sampler_;
  gpu::BindGroupLayout layouts_[4];
};

}  // namespace vesko::testing
