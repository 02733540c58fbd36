#pragma once
// A one-axis blur step as a compute pass. Each invocation reads a run of texels along
// the axis once and sums several neighbouring outputs from it, instead of every output
// reading all of its taps again: on a software rasteriser the texel reads are the cost
// of a blur. The weights and the radius are baked into the shader, so the step is made
// once the kernel is known.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "passes/stages.h"
#include "renderer/blur_kernels.h"
#include "webgpu/handles.h"

namespace vesko {

// Whether a kernel can run as a compute step: its taps step one whole texel along one
// axis of a source the size of the target.
bool runs_as_compute_blur(const KernelHeader& header);

class BlurStep {
 public:
  // `target` is a width x height storage texture of `format` (rgba16float or
  // rgba32float), the size of `source`.
  BlurStep(WGPUDevice device, const BlurKernel& kernel, WGPUTextureView source,
           WGPUTextureView target, WGPUTextureFormat format, uint32_t width, uint32_t height);
  BlurStep(WGPUDevice device, const ScatterKernel& kernel, WGPUTextureView source,
           WGPUTextureView target, WGPUTextureFormat format, uint32_t width, uint32_t height);

  void record(WGPUCommandEncoder encoder) const;

 private:
  // weights[i]: the rgb weight of the taps at +i and -i.
  void create(WGPUDevice device, const KernelHeader& header,
              const std::vector<std::array<float, 3>>& weights, bool per_channel,
              WGPUTextureView source, WGPUTextureView target, WGPUTextureFormat format);

  gpu::BindGroupLayout layout_;
  gpu::ComputePipeline pipeline_;
  gpu::BindGroup bind_group_;
  uint32_t groups_x_ = 0, groups_y_ = 0;
  uint32_t width_, height_;
};

// The step for a blur stage's record (BlurParams for Stage::GaussianBlur,
// ScatterBlurParams for Stage::ScatterBlur) over a source and target of `size`; null
// when its taps do not allow a compute step and it must run as a fragment pass.
std::unique_ptr<BlurStep> make_blur_step(WGPUDevice device, Stage stage, const float* record, Extent size,
                                         WGPUTextureView source, WGPUTextureView target,
                                         WGPUTextureFormat format);

// The compute shader of a step.
std::string blur_step_wgsl(const KernelHeader& header, const std::vector<std::array<float, 3>>& weights,
                           bool per_channel, WGPUTextureFormat format);

}  // namespace vesko
