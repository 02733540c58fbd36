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

// The images of a step: their format (rgba16float or rgba32float, the source's and the
// target's alike), and how the step reads its source, as a composed pass does.
struct BlurFormat {
  WGPUTextureFormat format;
  TexelReads reads = TexelReads::Sampled;
};

// The compiled programs of the steps made so far, shared by the steps with the same
// weights and target format.
class BlurPrograms {
 public:
  struct Program {
    std::string wgsl;
    gpu::BindGroupLayout layout;
    gpu::ComputePipeline pipeline;
  };
  // The program of the step whose shader is `wgsl`, compiled here unless it was made
  // or requested before.
  const Program& get(WGPUDevice device, const std::string& wgsl, const BlurFormat& format);
  // Starts compiling that program in `batch`, unless it was made or requested before;
  // get() hands it out once the batch has waited.
  void request(WGPUDevice device, const std::string& wgsl, const BlurFormat& format, PipelineBatch& batch);
  size_t size() const { return programs_.size(); }

 private:
  const Program* find(const std::string& wgsl) const;
  // A new program with its layout; `make` compiles the pipeline into its slot.
  template <typename Make>
  const Program& add(WGPUDevice device, const std::string& wgsl, const BlurFormat& format, Make make);

  std::vector<std::unique_ptr<Program>> programs_;
};

class BlurStep {
 public:
  // `target` is a storage texture of `format` of `size`, as is `source`.
  BlurStep(WGPUDevice device, WGPUQueue queue, BlurPrograms& programs, Axis axis, const BlurWeights& weights,
           WGPUTextureView source, WGPUTextureView target, const BlurFormat& format, Extent size);

  void record(WGPUCommandEncoder encoder) const;

 private:
  WGPUComputePipeline pipeline_;  // owned by the BlurPrograms
  gpu::Buffer axis_;
  gpu::BindGroup bind_group_;
  uint32_t groups_ = 0;
};

// The compute shader of a step with these weights.
std::string blur_step_wgsl(const BlurWeights& weights, const BlurFormat& format);

}  // namespace vesko
