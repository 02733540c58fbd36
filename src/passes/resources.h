#pragma once
// Creation of the renderer's long-lived GPU objects, and the per-pass bind groups.
#include <cstdint>
#include <vector>

#include "passes/compose.h"
#include "webgpu/handles.h"

namespace vesko {

struct Extent {
  uint32_t width, height;
};

// A bind group layout with one entry per binding, numbered from 0, all for the
// fragment stage (textures as filterable float, the sampler as filtering, the frame as
// a read-only storage buffer).
gpu::BindGroupLayout create_layout(WGPUDevice device, const std::vector<BindingKind>& bindings);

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

// What one binding holds: exactly one of the three is set.
struct BoundResource {
  WGPUTextureView view = nullptr;
  WGPUSampler sampler = nullptr;
  WGPUBuffer buffer = nullptr;
};

// A bind group on `layout` with resources[i] at binding i.
gpu::BindGroup create_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                 const std::vector<BoundResource>& resources);

}  // namespace vesko
