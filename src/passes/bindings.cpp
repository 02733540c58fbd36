/*
 * Builds WebGPU bind group layouts and bind groups in which each entry's binding number is its
 * index in the given vector. A pass's Binding list and its BoundResource list must therefore be in
 * the same order. The raw handles are wrapped in gpu:: owners on return.
 */
#include "passes/bindings.h"

namespace vesko {

gpu::BindGroupLayout create_layout(WGPUDevice device, const std::vector<Binding>& bindings,
                                   WGPUShaderStage stage) {
  std::vector<WGPUBindGroupLayoutEntry> entries;
  for (size_t i = 0; i < bindings.size(); ++i) {
    WGPUBindGroupLayoutEntry e{};
    e.binding = static_cast<uint32_t>(i);
    e.visibility = stage;
    switch (bindings[i].kind) {
      case BindingKind::Texture2d:
      case BindingKind::Texture3d:
        // Sampled textures are always declared float, and 2D unless the kind is Texture3d.
        e.texture.sampleType = WGPUTextureSampleType_Float;
        e.texture.viewDimension = bindings[i].kind == BindingKind::Texture3d ? WGPUTextureViewDimension_3D
                                                                             : WGPUTextureViewDimension_2D;
        e.texture.multisampled = 0;
        break;
      // A filtering sampler, so it may only pair with filterable textures.
      case BindingKind::Sampler: e.sampler.type = WGPUSamplerBindingType_Filtering; break;
      case BindingKind::Uniform: e.buffer.type = WGPUBufferBindingType_Uniform; break;
      case BindingKind::StorageRead: e.buffer.type = WGPUBufferBindingType_ReadOnlyStorage; break;
      case BindingKind::StorageReadWrite: e.buffer.type = WGPUBufferBindingType_Storage; break;
      case BindingKind::TexelsRead:
      case BindingKind::TexelsWrite:
        e.storageTexture.access = bindings[i].kind == BindingKind::TexelsRead
                                      ? WGPUStorageTextureAccess_ReadOnly
                                      : WGPUStorageTextureAccess_WriteOnly;
        // Storage textures, read or write, are fixed to RGBA16Float 2D; a view of another format
        // fails the bind group.
        e.storageTexture.format = WGPUTextureFormat_RGBA16Float;
        e.storageTexture.viewDimension = WGPUTextureViewDimension_2D;
        break;
    }
    entries.push_back(e);
  }
  WGPUBindGroupLayoutDescriptor desc{};
  // entries stays alive until the create call returns, which is all the descriptor needs.
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &desc));
}

gpu::BindGroup create_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                 const std::vector<BoundResource>& resources) {
  std::vector<WGPUBindGroupEntry> entries;
  for (size_t i = 0; i < resources.size(); ++i) {
    WGPUBindGroupEntry e{};
    e.binding = static_cast<uint32_t>(i);
    e.offset = 0;
    // Buffers are bound whole from offset 0; no sub-range binding is possible here.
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
