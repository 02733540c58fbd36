// Pipelines compiled side by side on the library's worker threads: each lands in its
// own slot by the end of the wait, and one the library refuses is an error that names
// its reason without losing the others.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "gpu/shader_rig.h"
#include "passes/blur_step.h"
#include "passes/compose.h"
#include "passes/passes.h"
#include "passes/pipeline_batch.h"
#include "renderer/gpu_device.h"
#include "renderer/program_cache.h"
#include "webgpu/gpu_error.h"

namespace vesko {
namespace {

using testing::kPassthroughFragment;

// The pass-through shader without the entry point its pipeline asks for.
std::string without_entry_point() {
  std::string wgsl(kPassthroughFragment);
  wgsl.replace(wgsl.find("fn fs("), 6, "fn other(");
  return wgsl;
}

GpuDevice device_or_fail() {
  auto result = bring_up_device();
  if (auto* error = std::get_if<std::string>(&result)) throw std::runtime_error(*error);
  return std::get<GpuDevice>(std::move(result));
}

// The pass-through shader and its bindings.
Shader passthrough(std::string wgsl = std::string(kPassthroughFragment)) {
  return {std::move(wgsl),
          {{BindingKind::Texture2d, BindingRole::Source}, {BindingKind::Sampler, BindingRole::Sampler}}};
}

TEST(PipelineBatch, EveryPipelineAskedForLandsInItsSlot) {
  GpuDevice gpu = device_or_fail();
  WGPUDevice device = gpu.device.get();
  gpu::ShaderModule vertex = create_vertex_module(device);
  const BlurWeights weights{{{0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}}, false};

  RenderProgram plain, eight_bit, adding;
  ProgramCache programs;
  const ComputeProgram* blur = nullptr;
  {
    PipelineBatch batch(gpu.instance.get());
    request_program(batch, &plain, device, vertex.get(), passthrough(), WGPUTextureFormat_RGBA16Float);
    request_program(batch, &eight_bit, device, vertex.get(), passthrough(), WGPUTextureFormat_RGBA8Unorm);
    request_program(batch, &adding, device, vertex.get(), passthrough(), WGPUTextureFormat_RGBA16Float,
                    /*adds=*/true);
    blur = &programs.blur(device, weights, TexelReads::Sampled, batch);
    // Asked for again: the same program, compiled once.
    EXPECT_EQ(&programs.blur(device, weights, TexelReads::Sampled, batch), blur);
    batch.wait();
  }
  EXPECT_TRUE(plain.pipeline);
  EXPECT_TRUE(eight_bit.pipeline);
  EXPECT_TRUE(adding.pipeline);
  EXPECT_TRUE(blur->pipeline);
  EXPECT_EQ(programs.size(), 1u);
  EXPECT_NO_THROW(gpu.fault->check());
}

TEST(PipelineBatch, ARefusedPipelineIsAnErrorOnceTheOthersHaveLanded) {
  GpuDevice gpu = device_or_fail();
  WGPUDevice device = gpu.device.get();
  gpu::ShaderModule vertex = create_vertex_module(device);

  RenderProgram refused, good;
  PipelineBatch batch(gpu.instance.get());
  request_program(batch, &refused, device, vertex.get(), passthrough(without_entry_point()),
                  WGPUTextureFormat_RGBA16Float);
  request_program(batch, &good, device, vertex.get(), passthrough(), WGPUTextureFormat_RGBA16Float);
  try {
    batch.wait();
    FAIL() << "the pipeline without its entry point was made";
  } catch (const GpuError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("GPU error: ", 0), 0u) << message;
    EXPECT_NE(message.find("fs"), std::string::npos) << message;
  }
  EXPECT_FALSE(refused.pipeline);
  EXPECT_TRUE(good.pipeline);
}

}  // namespace
}  // namespace vesko
