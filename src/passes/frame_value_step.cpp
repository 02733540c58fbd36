/*
 * Builds and runs the single-invocation compute step that turns an effect's uniform record into
 * its frame value. frame_value_shader binds the record at 0 and the value buffer at 1, and writes
 * the result of the frame value's make function on the record into the buffer. FrameValueStep
 * requests that program in a batch, creates the value buffer and binds both by role. Recording
 * needs the batch to have waited first.
 */
#include "passes/frame_value_step.h"

#include <stdexcept>

#include "passes/passes.h"
#include "passes/resources.h"
#include "shaders/shader_sources.h"

namespace vesko {
namespace {

// The value buffer has this size whatever the frame value's type is.
constexpr uint64_t kValueBytes = 16;

}  // namespace

Shader frame_value_shader(const EffectFunction& function) {
  if (!function.frame_value) throw std::logic_error(std::string(function.name) + " has no frame value");
  const FrameValue& v = *function.frame_value;
  // The library's other functions name the fragment's types, so those come along.
  std::string w(shaders::fragment_input_wgsl);
  w += '\n';
  w += *function.library;
  w += "\n@group(0) @binding(0) var<uniform> record: " + std::string(function.record_type) + ";\n";
  w += "@group(0) @binding(1) var<storage, read_write> value: " + std::string(v.type) + ";\n\n";
  w += "@compute @workgroup_size(1)\nfn main() {\n  value = " + std::string(v.make) + "(record);\n}\n";
  return {
      w, {{BindingKind::Uniform, BindingRole::Record}, {BindingKind::StorageReadWrite, BindingRole::Target}}};
}

FrameValueStep::FrameValueStep(WGPUDevice device, const EffectFunction& function, WGPUBuffer record,
                               PipelineBatch& batch) {
  // The layout is made at once here, so the bind group below can be built before the pipeline
  // exists; only record needs the pipeline.
  request_program(batch, &program_, device, frame_value_shader(function), "frame-value");
  // The buffer has storage usage only: this step writes it and the effect's pass reads it as
  // storage.
  value_ = create_buffer(device, "frame-value", kValueBytes, WGPUBufferUsage_Storage);
  bind_group_ =
      make_bind_group(device, program_.layout.get(), program_.shader.bindings, [&](const Binding& b) {
        // Only the Record and Target roles occur in this shader, so any binding that is not the
        // record gets the value buffer.
        return BoundResource{nullptr, nullptr, b.role == BindingRole::Record ? record : value_.get()};
      });
}

void FrameValueStep::record(WGPUCommandEncoder encoder) const {
  gpu::ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder, nullptr));
  wgpuComputePassEncoderSetPipeline(pass.get(), program_.pipeline.get());
  wgpuComputePassEncoderSetBindGroup(pass.get(), 0, bind_group_.get(), 0, nullptr);
  wgpuComputePassEncoderDispatchWorkgroups(pass.get(), 1, 1, 1);
  wgpuComputePassEncoderEnd(pass.get());
}

}  // namespace vesko
