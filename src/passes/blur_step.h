#pragma once
// A one-axis blur step as a compute pass. Each invocation reads a run of texels along
// the axis once and sums several neighbouring outputs from it, instead of every output
// reading all of its taps again: on a software rasteriser the texel reads are the cost
// of a blur. The weights and the radius are baked into the shader, so the step is made
// once the kernel is known; the axis is a uniform, so a blur's two steps share one
// compiled program.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderer/blur_kernels.h"
#include "webgpu/handles.h"

namespace vesko {

// Whether a kernel can run as a compute step: its taps step one whole texel along one
// axis of a source the size of the target.
bool runs_as_compute_blur(const KernelHeader& header);

// The compiled programs of the steps made so far, shared by the steps with the same
// weights and target format.
class BlurPrograms {
 public:
  struct Program {
    std::string wgsl;
    gpu::BindGroupLayout layout;
    gpu::ComputePipeline pipeline;
  };
  const Program& get(WGPUDevice device, const std::string& wgsl, WGPUTextureFormat format);

 private:
  std::vector<std::unique_ptr<Program>> programs_;
};

class BlurStep {
 public:
  // `target` is a storage texture of `format` (rgba16float or rgba32float) of `size`,
  // as is `source`. `weights[i]` is the rgb weight of the taps at +i and -i.
  BlurStep(WGPUDevice device, WGPUQueue queue, BlurPrograms& programs, const KernelHeader& header,
           const std::vector<std::array<float, 3>>& weights, bool per_channel, WGPUTextureView source,
           WGPUTextureView target, WGPUTextureFormat format, Extent size);

  void record(WGPUCommandEncoder encoder) const;

 private:
  WGPUComputePipeline pipeline_;  // owned by the BlurPrograms
  gpu::Buffer axis_;
  gpu::BindGroup bind_group_;
  uint32_t groups_ = 0;
};

// The step for a blur record (a BlurParams or a ScatterBlurParams) over a source and
// target of `size`; null when its taps do not allow a compute step and it must run as
// a fragment pass.
std::unique_ptr<BlurStep> make_blur_step(WGPUDevice device, WGPUQueue queue, BlurPrograms& programs,
                                         const EffectRecord& record, Extent size, WGPUTextureView source,
                                         WGPUTextureView target, WGPUTextureFormat format);

// The compute shader of a kernel of `radius` taps each side.
std::string blur_step_wgsl(int radius, const std::vector<std::array<float, 3>>& weights, bool per_channel,
                           WGPUTextureFormat format);

}  // namespace vesko
