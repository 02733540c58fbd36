// Pipelines compiled side by side on the library's worker threads: each lands in its
// own slot by the end of the wait, and one the library refuses is an error that names
// its reason without losing the others.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "gpu/shader_rig.h"
#include "passes/blur_step.h"
#include "passes/compose.h"
#include "passes/passes.h"
#include "passes/pipeline_batch.h"
#include "passes/resources.h"
#include "renderer/gpu_device.h"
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

TEST(PipelineBatch, EveryPipelineAskedForLandsInItsSlot) {
  GpuDevice gpu = device_or_fail();
  WGPUDevice device = gpu.device.get();
  gpu::ShaderModule vertex = create_vertex_module(device);
  gpu::BindGroupLayout layout = create_layout(device, {BindingKind::Texture2d, BindingKind::Sampler});
  const BlurWeights weights{{{0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}}, false};
  const std::string blur = blur_step_wgsl(weights, TexelReads::Sampled);

  gpu::RenderPipeline plain, eight_bit, adding;
  BlurPrograms programs;
  {
    PipelineBatch batch(gpu.instance.get());
    request_pipeline(batch, &plain, device, vertex.get(), kPassthroughFragment, layout.get(),
                     WGPUTextureFormat_RGBA16Float);
    request_pipeline(batch, &eight_bit, device, vertex.get(), kPassthroughFragment, layout.get(),
                     WGPUTextureFormat_RGBA8Unorm);
    request_pipeline(batch, &adding, device, vertex.get(), kPassthroughFragment, layout.get(),
                     WGPUTextureFormat_RGBA16Float,
                     /*adds=*/true);
    programs.request(device, blur, TexelReads::Sampled, batch);
    programs.request(device, blur, TexelReads::Sampled, batch);  // asked for once only
    batch.wait();
  }
  EXPECT_TRUE(plain);
  EXPECT_TRUE(eight_bit);
  EXPECT_TRUE(adding);
  ASSERT_EQ(programs.size(), 1u);
  // The program requested is the one handed out: nothing compiles again.
  const BlurPrograms::Program& program = programs.get(blur);
  EXPECT_TRUE(program.pipeline);
  EXPECT_EQ(programs.size(), 1u);
  EXPECT_NO_THROW(gpu.fault->check());
}

TEST(PipelineBatch, ARefusedPipelineIsAnErrorOnceTheOthersHaveLanded) {
  GpuDevice gpu = device_or_fail();
  WGPUDevice device = gpu.device.get();
  gpu::ShaderModule vertex = create_vertex_module(device);
  gpu::BindGroupLayout layout = create_layout(device, {BindingKind::Texture2d, BindingKind::Sampler});

  gpu::RenderPipeline refused, good;
  PipelineBatch batch(gpu.instance.get());
  request_pipeline(batch, &refused, device, vertex.get(), without_entry_point(), layout.get(),
                   WGPUTextureFormat_RGBA16Float);
  request_pipeline(batch, &good, device, vertex.get(), kPassthroughFragment, layout.get(),
                   WGPUTextureFormat_RGBA16Float);
  try {
    batch.wait();
    FAIL() << "the pipeline without its entry point was made";
  } catch (const GpuError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("GPU error: ", 0), 0u) << message;
    EXPECT_NE(message.find("fs"), std::string::npos) << message;
  }
  EXPECT_FALSE(refused);
  EXPECT_TRUE(good);
}

}  // namespace
}  // namespace vesko
