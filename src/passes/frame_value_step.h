#pragma once
// Works out an effect's FrameValue once per frame: one invocation reads the effect's
// record and writes the value into a small storage buffer, which the effect's pass
// binds in place of the record.
#include <string>

#include "effects/effect.h"
#include "passes/bindings.h"
#include "passes/passes.h"
#include "passes/pipeline_batch.h"
#include "webgpu/handles.h"

namespace vesko {

class FrameValueStep {
 public:
  // `function` has a frame_value; `record` is its uniform record buffer. The program is
  // asked for in `batch`, and the step may be recorded once the batch has waited.
  FrameValueStep(WGPUDevice device, const EffectFunction& function, WGPUBuffer record, PipelineBatch& batch);

  // Records the step; it reads the record as the frame's earlier writes left it.
  void record(WGPUCommandEncoder encoder) const;
  WGPUBuffer value() const { return value_.get(); }

 private:
  ComputeProgram program_;
  gpu::Buffer value_;
  gpu::BindGroup bind_group_;
};

// The compute shader of the step for `function`.
Shader frame_value_shader(const EffectFunction& function);

}  // namespace vesko
