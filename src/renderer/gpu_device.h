#pragma once
// Bring-up: one device and its queue, headless, over Vulkan or OpenGL ES.
#include <string>
#include <variant>

#include "webgpu/handles.h"

namespace vesko {

struct GpuDevice {
  // Kept for the lifetime of the device: waiting on a future (the per-frame map of
  // the readback buffer) goes through the instance.
  gpu::Instance instance;
  gpu::Device device;
  gpu::Queue queue;
  WGPUBackendType backend = WGPUBackendType_Undefined;
  std::string adapter_name;
};

// A ready device, or "No GPU adapter found" / "Device request failed: {library text}".
// Errors the device raises later (validation, loss, failed mapping) end the process
// with status 101: left alone, the library would drop them and keep writing frames.
std::variant<GpuDevice, std::string> bring_up_device();

}  // namespace vesko
