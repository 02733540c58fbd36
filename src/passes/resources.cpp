/*
 * Thin builders that fill a WebGPU descriptor from a few arguments and wrap the created object in
 * its gpu:: handle type. Each starts from a value-initialised descriptor, so any field it does not
 * set keeps its zero value.
 */
#include "passes/resources.h"

namespace vesko {

// The mipmap filter is nearest, and the textures made here have one mip level, so only linear
// filtering within level 0 takes effect; a lodMaxClamp of 32 leaves the level range open.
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
  // A null label leaves the descriptor's label at its zero value instead of being handed to
  // gpu::sv.
  if (wanted.label) desc.label = gpu::sv(wanted.label);
  desc.usage = wanted.usage;
  desc.dimension = wanted.dimension;
  desc.size = WGPUExtent3D{wanted.width, wanted.height, wanted.depth};
  desc.format = wanted.format;
  // Every texture made here has a single mip level and a single sample, which is why the sampler's
  // nearest mipmap filter is enough.
  desc.mipLevelCount = 1;
  desc.sampleCount = 1;
  return gpu::Texture(wgpuDeviceCreateTexture(device, &desc));
}

gpu::TextureView create_view(WGPUTexture texture, bool volume) {
  // Without volume, a null descriptor asks for the default view, whose dimension follows the
  // texture's own.
  if (!volume) return gpu::TextureView(wgpuTextureCreateView(texture, nullptr));
  WGPUTextureViewDescriptor desc{};
  desc.dimension = WGPUTextureViewDimension_3D;
  // The undefined counts take every mip level and array layer from the base onward.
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
  // Not mapped at creation, so the buffer's contents have to be written after it is made.
  desc.mappedAtCreation = 0;
  return gpu::Buffer(wgpuDeviceCreateBuffer(device, &desc));
}

}  // namespace vesko
