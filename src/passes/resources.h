#pragma once
// Creation of the renderer's long-lived GPU objects.
#include <cstdint>

#include "webgpu/handles.h"

namespace vesko {

struct Extent {
  uint32_t width, height;
};

// Clamp-to-edge, bilinear (trilinear for the 3D LUT), no mipmaps.
gpu::Sampler create_sampler(WGPUDevice device);

struct TextureDesc {
  const char* label;  // may be null
  uint32_t width, height, depth;
  WGPUTextureDimension dimension;
  WGPUTextureFormat format;
  WGPUTextureUsage usage;
};
gpu::Texture create_texture(WGPUDevice device, const TextureDesc& wanted);

// The default view of a texture; `volume` selects the 3D view dimension.
gpu::TextureView create_view(WGPUTexture texture, bool volume = false);

gpu::Buffer create_buffer(WGPUDevice device, const char* label, uint64_t size, WGPUBufferUsage usage);

}  // namespace vesko
