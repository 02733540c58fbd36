#pragma once
// A one-axis blur step as a compute pass. Each invocation reads a run of texels along
// the axis once and sums several neighbouring outputs from it, instead of every output
// reading all of its taps again: on a software rasteriser the texel reads are the cost
// of a blur. The weights and the radius are baked into the shader, so the step is made
// once the weights are known; the axis is a uniform, so a blur's two steps share one
// compiled program.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "effects/blur_kernels.h"
#include "effects/effect.h"
#include "passes/compose.h"
#include "passes/pipeline_batch.h"
#include "passes/resources.h"
#include "webgpu/handles.h"

namespace vesko {

// The compiled programs of the steps made so far, shared by the steps with the same
// weights and the same way of reading their source.
class BlurPrograms {
 public:
  struct Program {
    std::string wgsl;
    gpu::BindGroupLayout layout;
    gpu::ComputePipeline pipeline;
  };
  // Starts compiling the program of the step whose shader is `wgsl` in `batch`, unless
  // it was requested before.
  void request(WGPUDevice device, const std::string& wgsl, TexelReads reads, PipelineBatch& batch);
  // That program, requested before and compiled once the batch has waited.
  const Program& get(const std::string& wgsl) const;
  size_t size() const { return programs_.size(); }

 private:
  const Program* find(const std::string& wgsl) const;

  std::vector<std::unique_ptr<Program>> programs_;
};

class BlurStep {
 public:
  // `source` and `target` are rgba16float images of `size`, the target a storage one. The
  // step's program was requested from `programs` (blur_step_wgsl) and compiled.
  BlurStep(WGPUDevice device, WGPUQueue queue, const BlurPrograms& programs, Axis axis,
           const BlurWeights& weights, WGPUTextureView source, WGPUTextureView target, TexelReads reads,
           Extent size);

  void record(WGPUCommandEncoder encoder) const;

 private:
  WGPUComputePipeline pipeline_;  // owned by the BlurPrograms
  gpu::Buffer axis_;
  gpu::BindGroup bind_group_;
  uint32_t groups_ = 0;
};

// The compute shader of a step with these weights, reading its source as `reads` says.
std::string blur_step_wgsl(const BlurWeights& weights, TexelReads reads);

}  // namespace vesko
