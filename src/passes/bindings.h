#pragma once
// What a shader binds, as the code that writes the shader declares it: binding i of
// group 0 is bindings[i], with the kind of resource its layout holds and the role it
// plays, from which the caller picks the GPU object. Composed passes and compute steps
// alike hand their bindings out this way, so nothing works the order out a second time.
#include <cstddef>
#include <string>
#include <vector>

#include "webgpu/handles.h"

namespace vesko {

enum class BindingKind {
  Texture2d,
  Texture3d,
  Sampler,
  Uniform,
  StorageRead,       // a read-only storage buffer
  StorageReadWrite,  // a storage buffer the shader writes
  TexelsRead,        // a read-only rgba16float storage texture
  TexelsWrite,       // a write-only rgba16float storage texture
};

enum class BindingRole {
  Source,        // the pass's source: its image, or the input frame's packed texels
  SourceTexels,  // the source image's storage view, for single-texel reads
  Sampler,
  Input,       // a further texture of the pass's effect `effect`: its `input`th
  Record,      // the uniform record of the effect `effect` (of a step: its own)
  FrameValue,  // the frame value of the effect `effect`, in place of its record
  Target,      // what a compute step writes
};

struct Binding {
  BindingKind kind;
  BindingRole role;
  size_t effect = 0;  // Input, Record, FrameValue: the effect's place in its pass
  int input = 0;      // Input: which of the effect's further textures
};

// A shader's source and its bindings.
struct Shader {
  std::string wgsl;
  std::vector<Binding> bindings;
};

// The bind group layout of these bindings, for `stage` (fragment or compute): textures
// as filterable float, the sampler as filtering, storage textures as rgba16float.
gpu::BindGroupLayout create_layout(WGPUDevice device, const std::vector<Binding>& bindings,
                                   WGPUShaderStage stage);

// What one binding holds: exactly one of the three is set.
struct BoundResource {
  WGPUTextureView view = nullptr;
  WGPUSampler sampler = nullptr;
  WGPUBuffer buffer = nullptr;
};

// A bind group on `layout` with what `bound(bindings[i])` names at binding i.
gpu::BindGroup create_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                 const std::vector<BoundResource>& resources);
template <typename Bound>
gpu::BindGroup make_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                               const std::vector<Binding>& bindings, Bound bound) {
  std::vector<BoundResource> resources;
  for (const Binding& binding : bindings) resources.push_back(bound(binding));
  return create_bind_group(device, layout, resources);
}

}  // namespace vesko
