#pragma once
// A one-axis blur step as a compute pass. Each invocation reads a run of texels along
// the axis once and sums several neighbouring outputs from it, instead of every output
// reading all of its taps again: on a software rasteriser the texel reads are the cost
// of a blur. The weights and the radius are baked into the shader, so the step is made
// once the weights are known; the axis is a uniform, so a blur's two steps share one
// compiled program.
#include "effects/blur_kernels.h"
#include "effects/effect.h"
#include "passes/bindings.h"
#include "passes/compose.h"
#include "passes/passes.h"
#include "passes/resources.h"
#include "webgpu/handles.h"

namespace vesko {

// Outputs summed by one invocation. More share more reads, but the shader is unrolled
// and its compile time, paid before the first frame, grows with them.
inline constexpr int kBlurRun = 32;
// Invocations in a workgroup. The software rasteriser splits a dispatch into one
// contiguous share of workgroups per thread, so every workgroup must carry the same work
// or one thread finishes alone: the runs are numbered in one dimension, and only the
// last workgroup is partly idle.
inline constexpr uint32_t kBlurGroup = 64;

class BlurStep {
 public:
  // `source` and `target` are rgba16float images of `size`, the target a storage one;
  // `program` is the compiled program of blur_step_shader.
  BlurStep(WGPUDevice device, WGPUQueue queue, const ComputeProgram& program, Axis axis,
           WGPUTextureView source, WGPUTextureView target, Extent size);

  void record(WGPUCommandEncoder encoder) const;

 private:
  WGPUComputePipeline pipeline_;  // owned by the BlurPrograms
  gpu::Buffer axis_;
  gpu::BindGroup bind_group_;
  uint32_t groups_ = 0;
};

// The compute shader of a step with these weights, reading its source as `reads` says.
Shader blur_step_shader(const BlurWeights& weights, TexelReads reads);

}  // namespace vesko
