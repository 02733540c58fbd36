// Bring-up as a host sees it: without a usable GPU, one line and status 1; without
// Vulkan, the OpenGL ES device renders the same frames.
#include <gtest/gtest.h>

#include "process/run_process.h"

namespace vesko::test {
namespace {

// An 8x4 frame with grain off and a halation radius far beyond the frame.
constexpr const char* kInit =
    R"({"width": 8, "height": 4, "params": {"no-grain": true, "halation-radius": 400}})";

// The assignments go through /usr/bin/env, so they reach the filter's environment only; the
// arguments are then the assignments, the binary and the init message.
ProcessResult run_with_environment(std::vector<std::string> assignments, std::string_view input) {
  ProcessOptions options;
  options.program = "/usr/bin/env";
  options.args = std::move(assignments);
  options.args.push_back(VESKO_BINARY);
  options.args.push_back(kInit);
  return run_process(options, input);
}

// count frames of 8x4 RGBA, 128 bytes each, with byte i being (i*37)%251, e.g. 8 for i=7, so every
// run gets the same input.
std::string test_frames(int count) {
  std::string frames;
  for (int i = 0; i < count * 8 * 4 * 4; ++i) frames += static_cast<char>((i * 37) % 251);
  return frames;
}

TEST(GpuBringUp, NoUsableAdapterIsOneLineAndStatusOne) {
  // Pointing the Vulkan loader and the EGL vendor lookup at files that do not exist leaves no
  // device at all.
  ProcessResult r = run_with_environment(
      {"VK_ICD_FILENAMES=/nonexistent/icd.json", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl.json"},
      test_frames(1));
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "GPU init failed: No GPU adapter found\n");
  EXPECT_TRUE(r.out.empty());
}

TEST(GpuBringUp, OpenGlEsRendersWhatVulkanRenders) {
  const std::string input = test_frames(2);
  ProcessResult vulkan = run_with_environment({}, input);
  // Only Vulkan is hidden here, so bring-up must fall back to OpenGL ES; the two outputs may
  // differ by one level a byte.
  ProcessResult gles = run_with_environment({"VK_ICD_FILENAMES=/nonexistent/icd.json"}, input);
  ASSERT_EQ(vulkan.status, 0) << vulkan;
  ASSERT_EQ(gles.status, 0) << gles;
  EXPECT_EQ(gles.err, "");
  ASSERT_EQ(gles.out.size(), input.size());
  ASSERT_EQ(vulkan.out.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    EXPECT_NEAR(static_cast<uint8_t>(gles.out[i]), static_cast<uint8_t>(vulkan.out[i]), 1) << i;
  }
}

}  // namespace
}  // namespace vesko::test
