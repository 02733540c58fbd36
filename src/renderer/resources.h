#pragma once
// Creation of the renderer's long-lived GPU objects, and the per-pass bind groups.
#include <cstdint>
#include <vector>

#include "webgpu/handles.h"

namespace vesko {

// The four bind group layouts. Every one has the pass's source texture at binding 0
// and the shared sampler at 1; further textures follow from binding 2, and the
// uniform record, where there is one, comes last.
enum class LayoutKind { Standard, Blend, Combine, Lut };

gpu::BindGroupLayout create_layout(WGPUDevice device, LayoutKind kind);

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

// A bind group on one of the layouts above: `textures` in binding order (the source
// first), the sampler, and the uniform buffer when the layout has one.
gpu::BindGroup create_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                 const std::vector<WGPUTextureView>& textures,
                                 WGPUSampler sampler, WGPUBuffer uniform, const char* label = nullptr);

}  // namespace vesko
