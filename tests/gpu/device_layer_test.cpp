// The device layer on the machine's GPU: bring-up, a pass through the output path,
// row padding on readback, and frames rendered back to back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "gpu/shader_rig.h"
#include "renderer/gpu_renderer.h"
#include "renderer/transfer.h"
#include "support/params_from.h"
#include "webgpu/gpu_error.h"

namespace vesko {
namespace {

std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(DeviceLayer, BringsUpARealDevice) {
  auto result = bring_up_device();
  ASSERT_TRUE(std::holds_alternative<GpuDevice>(result)) << std::get<std::string>(result);
  const GpuDevice& gpu = std::get<GpuDevice>(result);
  EXPECT_NE(gpu.backend, WGPUBackendType_Null);
  EXPECT_FALSE(gpu.adapter_name.empty());
}

TEST(DeviceLayer, PassThroughReproducesBytesAcrossRowPaddings) {
  // 1x1 and 1366x4 have padded staging rows, 64x64 has exactly 256-byte rows. Random
  // alpha shows that nothing of the clear colour (0, 0, 0, 1) survives anywhere.
  const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {3, 2}, {64, 64}, {1366, 4}};
  for (auto [w, h] : sizes) {
    std::vector<uint8_t> input = random_bytes(size_t(w) * h * 4, w * 31 + h);
    std::vector<uint8_t> output =
        testing::ShaderRig::instance().run_bytes(testing::kPassthroughFragment, input, w, h);
    EXPECT_EQ(output, input) << w << "x" << h;
  }
}

TEST(DeviceLayer, RendererKeepsRunningFrameAfterFrame) {
  // Grade and output only: the colours come back, alpha becomes opaque.
  Params params = testing::params_from(testing::effects_off());
  auto created = GpuRenderer::create(5, 3, params, nullptr);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GpuRenderer>>(created));
  GpuRenderer& renderer = *std::get<std::unique_ptr<GpuRenderer>>(created);
  for (unsigned frame = 1; frame <= 3; ++frame) {
    std::vector<uint8_t> input = random_bytes(5 * 3 * 4, frame);
    std::vector<uint8_t> output = renderer.render_frame(input.data());
    ASSERT_EQ(output.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
      if (i % 4 == 3) {
        EXPECT_EQ(output[i], 255);
      } else {
        EXPECT_NEAR(output[i], input[i], 1) << "frame " << frame << " byte " << i;
      }
    }
    EXPECT_EQ(renderer.frame_index(), frame);
  }
}

// Bring-up with the environment hiding drivers from the library before it first looks
// for them. Ends the process with the backend it got, or 100 when it got none.
void bring_up_with_environment(const char* vulkan_icd, const char* egl_vendor) {
  if (vulkan_icd) setenv("VK_ICD_FILENAMES", vulkan_icd, 1);
  if (egl_vendor) setenv("__EGL_VENDOR_LIBRARY_FILENAMES", egl_vendor, 1);
  auto result = bring_up_device();
  _exit(std::holds_alternative<GpuDevice>(result) ? int(std::get<GpuDevice>(result).backend) : 100);
}

// The death tests run their statement in a freshly started copy of this test binary:
// the "threadsafe" style starts it anew rather than forking this process, which runs
// the GPU library's threads.
TEST(DeviceLayerDeathTest, FallsBackToOpenGlEsWithoutVulkan) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using ::testing::ExitedWithCode;
  EXPECT_EXIT(bring_up_with_environment(nullptr, nullptr), ExitedWithCode(WGPUBackendType_Vulkan), "");
  EXPECT_EXIT(bring_up_with_environment("/nonexistent/icd.json", nullptr),
              ExitedWithCode(WGPUBackendType_OpenGLES), "");
  EXPECT_EXIT(bring_up_with_environment("/nonexistent/icd.json", "/nonexistent/egl.json"),
              ExitedWithCode(100), "");
}

// A device error after bring-up, delivered while the device makes progress as during a
// frame's wait, is kept and thrown at the next check instead of ending the process:
// left alone, the library would drop it and carry on with wrong frames.
TEST(DeviceLayer, AnErrorAfterBringUpIsThrownAtTheNextCheck) {
  auto result = bring_up_device();
  ASSERT_TRUE(std::holds_alternative<GpuDevice>(result)) << std::get<std::string>(result);
  GpuDevice& gpu = std::get<GpuDevice>(result);
  gpu::Buffer uniform =
      create_buffer(gpu.device.get(), nullptr, 16, WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
  const float too_long[8] = {};
  wgpuQueueWriteBuffer(gpu.queue.get(), uniform.get(), 0, too_long, sizeof too_long);
  gpu::Buffer staging =
      create_buffer(gpu.device.get(), "staging", 256, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst);
  PendingMap map;  // a mapping waited for makes the device progress
  map.request(gpu.instance.get(), staging.get(), WGPUMapMode_Read, 256);
  map.wait();
  try {
    gpu.fault->check();
    FAIL() << "no error was recorded";
  } catch (const GpuError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("GPU error: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace vesko
