#include "passes/resources.h"

#include <vector>

namespace vesko {

gpu::BindGroupLayout create_layout(WGPUDevice device, const std::vector<BindingKind>& bindings) {
  std::vector<WGPUBindGroupLayoutEntry> entries;
  for (size_t i = 0; i < bindings.size(); ++i) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = static_cast<uint32_t>(i);
    e.visibility = WGPUShaderStage_Fragment;
    switch (bindings[i]) {
      case BindingKind::Texture2d:
      case BindingKind::Texture3d:
        e.texture.sampleType = WGPUTextureSampleType_Float;
        e.texture.viewDimension =
            bindings[i] == BindingKind::Texture3d ? WGPUTextureViewDimension_3D : WGPUTextureViewDimension_2D;
        e.texture.multisampled = 0;
        break;
      case BindingKind::TexelView:
        e.storageTexture.access = WGPUStorageTextureAccess_ReadOnly;
        e.storageTexture.format = WGPUTextureFormat_RGBA16Float;
        e.storageTexture.viewDimension = WGPUTextureViewDimension_2D;
        break;
      case BindingKind::Sampler: e.sampler.type = WGPUSamplerBindingType_Filtering; break;
      case BindingKind::Uniform:
      case BindingKind::FrameBuffer:
      case BindingKind::FrameValue:
        e.buffer.type = bindings[i] == BindingKind::Uniform ? WGPUBufferBindingType_Uniform
                                                            : WGPUBufferBindingType_ReadOnlyStorage;
        e.buffer.hasDynamicOffset = 0;
        e.buffer.minBindingSize = 0;
        break;
    }
    entries.push_back(e);
  }
  WGPUBindGroupLayoutDescriptor desc{};
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &desc));
}

gpu::Sampler create_sampler(WGPUDevice device) {
  WGPUSamplerDescriptor desc{};
  desc.addressModeU = WGPUAddressMode_ClampToEdge;
  desc.addressModeV = WGPUAddressMode_ClampToEdge;
  desc.addressModeW = WGPUAddressMode_ClampToEdge;
  desc.magFilter = WGPUFilterMode_Linear;
  desc.minFilter = WGPUFilterMode_Linear;
  desc.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  desc.lodMinClamp = 0.0f;
  desc.lodMaxClamp = 32.0f;
  desc.compare = WGPUCompareFunction_Undefined;
  desc.maxAnisotropy = 1;
  return gpu::Sampler(wgpuDeviceCreateSampler(device, &desc));
}

gpu::Texture create_texture(WGPUDevice device, const TextureDesc& wanted) {
  WGPUTextureDescriptor desc{};
  if (wanted.label) desc.label = gpu::sv(wanted.label);
  desc.usage = wanted.usage;
  desc.dimension = wanted.dimension;
  desc.size = WGPUExtent3D{wanted.width, wanted.height, wanted.depth};
  desc.format = wanted.format;
  desc.mipLevelCount = 1;
  desc.sampleCount = 1;
  return gpu::Texture(wgpuDeviceCreateTexture(device, &desc));
}

gpu::TextureView create_view(WGPUTexture texture, bool volume) {
  if (!volume) return gpu::TextureView(wgpuTextureCreateView(texture, nullptr));
  WGPUTextureViewDescriptor desc{};
  desc.dimension = WGPUTextureViewDimension_3D;
  desc.mipLevelCount = WGPU_MIP_LEVEL_COUNT_UNDEFINED;
  desc.arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
  desc.aspect = WGPUTextureAspect_All;
  return gpu::TextureView(wgpuTextureCreateView(texture, &desc));
}

gpu::Buffer create_buffer(WGPUDevice device, const char* label, uint64_t size, WGPUBufferUsage usage) {
  WGPUBufferDescriptor desc{};
  if (label) desc.label = gpu::sv(label);
  desc.usage = usage;
  desc.size = size;
  desc.mappedAtCreation = 0;
  return gpu::Buffer(wgpuDeviceCreateBuffer(device, &desc));
}

gpu::BindGroup create_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                 const std::vector<BoundResource>& resources) {
  std::vector<WGPUBindGroupEntry> entries;
  for (size_t i = 0; i < resources.size(); ++i) {
    WGPUBindGroupEntry e{};
    e.binding = static_cast<uint32_t>(i);
    e.offset = 0;
    e.size = WGPU_WHOLE_SIZE;
    e.textureView = resources[i].view;
    e.sampler = resources[i].sampler;
    e.buffer = resources[i].buffer;
    entries.push_back(e);
  }
  WGPUBindGroupDescriptor desc{};
  desc.layout = layout;
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return gpu::BindGroup(wgpuDeviceCreateBindGroup(device, &desc));
}

}  // namespace vesko
