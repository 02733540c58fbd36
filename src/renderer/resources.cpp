/*
 * Wraps the WebGPU creation calls the renderer needs in owning handles, each filling a descriptor
 * with the renderer's fixed choices. The layout builder and the bind group builder share one
 * numbering: the source texture at 0, the sampler at 1, further textures from 2, and the uniform
 * buffer after them. A bind group made from a layout's textures in order therefore matches that
 * layout.
 */
#include "renderer/resources.h"

#include <vector>

namespace vesko {
namespace {

// Float is the filterable sample type, which the filtering sampler at binding 1 needs; the entry
// is visible to fragment shaders only.
WGPUBindGroupLayoutEntry texture_entry(uint32_t binding, WGPUTextureViewDimension dimension) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.texture.sampleType = WGPUTextureSampleType_Float;
  e.texture.viewDimension = dimension;
  e.texture.multisampled = 0;
  return e;
}

}  // namespace

gpu::BindGroupLayout create_layout(WGPUDevice device, LayoutKind kind) {
  struct Shape {
    const char* label;
    uint32_t extra_textures;
    WGPUTextureViewDimension extra_dimension;
    bool uniform;
  };
  // This table is indexed by the LayoutKind value, so its rows must stay in the enum's order.
  static constexpr Shape shapes[] = {
      {"standard_layout", 0, WGPUTextureViewDimension_2D, true},
      {"blend_layout", 1, WGPUTextureViewDimension_2D, true},
      {"combine_layout", 2, WGPUTextureViewDimension_2D, true},
      {"lut_layout", 1, WGPUTextureViewDimension_3D, false},
  };
  const Shape& shape = shapes[static_cast<int>(kind)];

  std::vector<WGPUBindGroupLayoutEntry> entries;
  entries.push_back(texture_entry(0, WGPUTextureViewDimension_2D));
  WGPUBindGroupLayoutEntry sampler{};
  sampler.binding = 1;
  sampler.visibility = WGPUShaderStage_Fragment;
  sampler.sampler.type = WGPUSamplerBindingType_Filtering;
  entries.push_back(sampler);
  // For example, Combine gives textures at 0, 2 and 3 and its uniform at 4, while Lut gives a 2D
  // texture at 0, a 3D one at 2 and no uniform.
  for (uint32_t i = 0; i < shape.extra_textures; ++i) {
    entries.push_back(texture_entry(2 + i, shape.extra_dimension));
  }
  if (shape.uniform) {
    WGPUBindGroupLayoutEntry uniform{};
    uniform.binding = 2 + shape.extra_textures;
    uniform.visibility = WGPUShaderStage_Fragment;
    uniform.buffer.type = WGPUBufferBindingType_Uniform;
    uniform.buffer.hasDynamicOffset = 0;
    uniform.buffer.minBindingSize = 0;
    entries.push_back(uniform);
  }

  WGPUBindGroupLayoutDescriptor desc{};
  desc.label = gpu::sv(shape.label);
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
  // Textures from create_texture have a single mip level, so the mipmap filter never blends
  // levels; anisotropy 1 means no anisotropic filtering.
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
  // For a 2D texture, depth is the layer count, so callers pass 1 there.
  desc.size = WGPUExtent3D{wanted.width, wanted.height, wanted.depth};
  desc.format = wanted.format;
  desc.mipLevelCount = 1;
  desc.sampleCount = 1;
  return gpu::Texture(wgpuDeviceCreateTexture(device, &desc));
}

gpu::TextureView create_view(WGPUTexture texture, bool volume) {
  // A null descriptor asks for the texture's default view.
  if (!volume) return gpu::TextureView(wgpuTextureCreateView(texture, nullptr));
  WGPUTextureViewDescriptor desc{};
  desc.dimension = WGPUTextureViewDimension_3D;
  // The undefined counts cover every mip level and array layer the texture has.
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
                                 const std::vector<WGPUTextureView>& textures,
                                 WGPUSampler sampler, WGPUBuffer uniform, const char* label) {
  std::vector<WGPUBindGroupEntry> entries;
  // Each entry starts with offset 0 and the whole size; those two fields matter only for the
  // buffer entry.
  auto add = [&](uint32_t binding) -> WGPUBindGroupEntry& {
    WGPUBindGroupEntry e{};
    e.binding = binding;
    e.offset = 0;
    e.size = WGPU_WHOLE_SIZE;
    return entries.emplace_back(e);
  };
  uint32_t binding = 0;
  for (WGPUTextureView view : textures) {
    add(binding).textureView = view;
    // The counter jumps from 0 to 2, over the sampler. For example, source, HalfA and HalfC take
    // 0, 2 and 3, leaving 4 for the uniform, as in the combine layout; this holds only if the
    // source comes first.
    binding = binding == 0 ? 2 : binding + 1;  // the sampler sits at 1
  }
  add(1).sampler = sampler;
  // A null uniform adds no entry, which is what the Lut layout expects.
  if (uniform) add(binding).buffer = uniform;

  WGPUBindGroupDescriptor desc{};
  if (label) desc.label = gpu::sv(label);
  desc.layout = layout;
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return gpu::BindGroup(wgpuDeviceCreateBindGroup(device, &desc));
}

}  // namespace vesko
