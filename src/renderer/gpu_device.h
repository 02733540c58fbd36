#pragma once
// Bring-up: one device and its queue, headless, over Vulkan or OpenGL ES.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "webgpu/handles.h"

namespace vesko {

// The first error or loss the device reported after bring-up. The library calls back
// from inside its own calls or from its threads, where nothing may be thrown, so the
// message is kept and thrown by the renderer at its next check.
class DeviceFault {
 public:
  void record(std::string message);
  // Throws GpuError with the first recorded message, if there is one.
  void check() const;

 private:
  mutable std::mutex mutex_;
  std::string first_;
};

struct GpuDevice {
  // First, so it outlives the device whose callbacks write to it; held by pointer so
  // its address stays put when the device is moved.
  std::unique_ptr<DeviceFault> fault = std::make_unique<DeviceFault>();
  // Kept for the lifetime of the device: waiting on a future (the per-frame map of
  // the readback buffer) goes through the instance.
  gpu::Instance instance;
  gpu::Device device;
  gpu::Queue queue;
  WGPUBackendType backend = WGPUBackendType_Undefined;
  std::string adapter_name;
  // The device is at the core feature level. OpenGL ES devices are at the compatibility
  // level, where fragment shaders may be refused storage textures.
  bool core = true;
  // The largest buffer the device takes, and binds whole as a storage buffer: a frame's
  // upload buffer and the storage buffer the first pass reads are that large.
  uint64_t max_frame_bytes = 0;
  // The device has rgba16unorm images (an optional feature, asked for where the adapter
  // offers it): 16-bit frames leave through one, which the software rasteriser writes
  // far faster than an rgba16uint image.
  bool unorm16 = false;
};

// A ready device, or "No GPU adapter found" / "Device request failed: {library text}".
// Errors the device raises later (validation, loss) go to `fault` as "GPU error: ..."
// or "GPU device lost: ...": left alone, the library would drop them and the frames
// would silently be wrong. Bring-ups on several threads take turns.
std::variant<GpuDevice, std::string> bring_up_device();

}  // namespace vesko
