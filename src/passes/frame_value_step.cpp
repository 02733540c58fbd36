#include "passes/frame_value_step.h"

#include <stdexcept>

#include "passes/passes.h"
#include "passes/resources.h"
#include "shaders/shader_sources.h"

namespace vesko {
namespace {

constexpr uint64_t kValueBytes = 16;

}  // namespace

std::string frame_value_wgsl(const EffectFunction& function) {
  if (!function.frame_value) throw std::logic_error(std::string(function.name) + " has no frame value");
  const FrameValue& v = *function.frame_value;
  // The library's other functions name the fragment's types, so those come along.
  std::string w(shaders::fragment_input_wgsl);
  w += '\n';
  w += *function.library;
  w += "\n@group(0) @binding(0) var<uniform> record: " + std::string(function.record_type) + ";\n";
  w += "@group(0) @binding(1) var<storage, read_write> value: " + std::string(v.type) + ";\n\n";
  w += "@compute @workgroup_size(1)\nfn main() {\n  value = " + std::string(v.make) + "(record);\n}\n";
  return w;
}

FrameValueStep::FrameValueStep(WGPUDevice device, const EffectFunction& function, WGPUBuffer record,
                               PipelineBatch& batch) {
  WGPUBindGroupLayoutEntry entries[2]{};
  entries[0].binding = 0;
  entries[0].visibility = WGPUShaderStage_Compute;
  entries[0].buffer.type = WGPUBufferBindingType_Uniform;
  entries[1].binding = 1;
  entries[1].visibility = WGPUShaderStage_Compute;
  entries[1].buffer.type = WGPUBufferBindingType_Storage;
  WGPUBindGroupLayoutDescriptor layout_desc{};
  layout_desc.entryCount = 2;
  layout_desc.entries = entries;
  gpu::BindGroupLayout layout(wgpuDeviceCreateBindGroupLayout(device, &layout_desc));

  request_compute_pipeline(batch, &pipeline_, device, frame_value_wgsl(function), "frame-value",
                           layout.get());

  value_ = create_buffer(device, "frame-value", kValueBytes, WGPUBufferUsage_Storage);
  bind_group_ =
      create_bind_group(device, layout.get(), {{nullptr, nullptr, record}, {nullptr, nullptr, value_.get()}});
}

void FrameValueStep::record(WGPUCommandEncoder encoder) const {
  gpu::ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder, nullptr));
  wgpuComputePassEncoderSetPipeline(pass.get(), pipeline_.get());
  wgpuComputePassEncoderSetBindGroup(pass.get(), 0, bind_group_.get(), 0, nullptr);
  wgpuComputePassEncoderDispatchWorkgroups(pass.get(), 1, 1, 1);
  wgpuComputePassEncoderEnd(pass.get());
}

}  // namespace vesko
