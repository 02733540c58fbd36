#include "renderer/gpu_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "webgpu/gpu_error.h"
#include "webgpu/wait.h"

namespace vesko {
namespace {

// The library writes its own adapter-discovery warnings to stderr; a host should see
// one clear line from us instead, so stderr points at /dev/null during bring-up. The
// descriptor is the process's, so bring-ups are serialised (bring_up_lock).
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) ::close(null_fd);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

std::mutex bring_up_lock;

void on_uncaptured_error(WGPUDevice const*, WGPUErrorType, WGPUStringView message, void* fault, void*) {
  static_cast<DeviceFault*>(fault)->record("GPU error: " + gpu::to_string(message));
}

void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message, void* fault,
                    void*) {
  // Destroyed and cancelled are our own release at the end of the run; a failed
  // creation is reported by the device request itself.
  if (reason == WGPUDeviceLostReason_Destroyed || reason == WGPUDeviceLostReason_CallbackCancelled ||
      reason == WGPUDeviceLostReason_FailedCreation) {
    return;
  }
  static_cast<DeviceFault*>(fault)->record("GPU device lost: " + gpu::to_string(message));
}

gpu::Adapter request_adapter(WGPUInstance instance, WGPUBackendType backend, WGPUFeatureLevel level) {
  WGPURequestAdapterOptions options{};
  options.featureLevel = level;
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  options.forceFallbackAdapter = 0;  // a software rasteriser is welcome
  options.backendType = backend;

  WGPUAdapter adapter = nullptr;
  WGPURequestAdapterCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter answer, WGPUStringView, void* out,
                         void*) {
    if (status == WGPURequestAdapterStatus_Success) *static_cast<WGPUAdapter*>(out) = answer;
  };
  callback.userdata1 = &adapter;
  gpu::wait(instance, wgpuInstanceRequestAdapter(instance, &options, callback));
  return gpu::Adapter(adapter);
}

// The WebGPU default limits, asked for explicitly; members left undefined take the
// library's defaults for the adapter.
WGPULimits default_limits() {
  WGPULimits l;
  std::memset(static_cast<void*>(&l), 0xFF, sizeof l);  // every member "undefined"
  l.nextInChain = nullptr;
  l.maxTextureDimension1D = 8192;
  l.maxTextureDimension2D = 8192;
  l.maxTextureDimension3D = 2048;
  l.maxTextureArrayLayers = 256;
  l.maxBindGroups = 4;
  l.maxBindingsPerBindGroup = 1000;
  l.maxDynamicUniformBuffersPerPipelineLayout = 8;
  l.maxDynamicStorageBuffersPerPipelineLayout = 4;
  l.maxSampledTexturesPerShaderStage = 16;
  l.maxSamplersPerShaderStage = 16;
  l.maxStorageBuffersPerShaderStage = 8;
  l.maxStorageTexturesPerShaderStage = 4;
  l.maxUniformBuffersPerShaderStage = 12;
  l.maxUniformBufferBindingSize = 65536;
  l.maxStorageBufferBindingSize = 134217728;
  l.minUniformBufferOffsetAlignment = 256;
  l.minStorageBufferOffsetAlignment = 256;
  l.maxVertexBuffers = 8;
  l.maxBufferSize = 268435456;
  l.maxVertexAttributes = 16;
  l.maxVertexBufferArrayStride = 2048;
  l.maxColorAttachments = 8;
  l.maxColorAttachmentBytesPerSample = 32;
  l.maxComputeWorkgroupStorageSize = 16384;
  l.maxComputeInvocationsPerWorkgroup = 256;
  l.maxComputeWorkgroupSizeX = 256;
  l.maxComputeWorkgroupSizeY = 256;
  l.maxComputeWorkgroupSizeZ = 64;
  l.maxComputeWorkgroupsPerDimension = 65535;
  l.maxImmediateSize = 0;
  return l;
}

}  // namespace

void DeviceFault::record(std::string message) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (first_.empty()) first_ = std::move(message);
}

void DeviceFault::check() const {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!first_.empty()) throw GpuError(first_);
}

std::variant<GpuDevice, std::string> bring_up_device() {
  std::lock_guard<std::mutex> hold(bring_up_lock);
  QuietStderr quiet;
  // Without a display, EGL comes up only on its surfaceless platform. A host that
  // chose a platform keeps its choice.
  ::setenv("EGL_PLATFORM", "surfaceless", 0);

  WGPUInstanceDescriptor instance_desc{};
  instance_desc.capabilities.timedWaitAnyEnable = 1;
  gpu::Instance instance(wgpuCreateInstance(&instance_desc));
  if (!instance) return std::string("No GPU adapter found");

  // Vulkan first; the library offers OpenGL ES adapters only at the compatibility
  // level. With the backend left open it could answer with its "null" backend,
  // which accepts everything and renders nothing.
  WGPUBackendType backend = WGPUBackendType_Undefined;
  std::string adapter_name;
  gpu::Adapter adapter;
  WGPUFeatureLevel adapter_level = WGPUFeatureLevel_Core;
  const std::pair<WGPUBackendType, WGPUFeatureLevel> candidates[] = {
      {WGPUBackendType_Vulkan, WGPUFeatureLevel_Core},
      {WGPUBackendType_OpenGLES, WGPUFeatureLevel_Compatibility},
  };
  for (auto [wanted, level] : candidates) {
    gpu::Adapter candidate = request_adapter(instance.get(), wanted, level);
    if (!candidate) continue;
    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(candidate.get(), &info) != WGPUStatus_Success) continue;
    backend = info.backendType;
    adapter_name = gpu::to_string(info.device);
    wgpuAdapterInfoFreeMembers(info);
    if (backend == WGPUBackendType_Null || backend == WGPUBackendType_Undefined) continue;
    adapter = std::move(candidate);
    adapter_level = level;
    break;
  }
  if (!adapter) return std::string("No GPU adapter found");

  WGPULimits limits = default_limits();
  // A frame travels in buffers of its own size, bound whole: the largest frames (8192
  // square, 16 bits a channel: 512 MiB) are beyond the default limits, so the buffer
  // limits are those of the adapter where it offers more.
  WGPULimits offered;
  std::memset(static_cast<void*>(&offered), 0, sizeof offered);
  if (wgpuAdapterGetLimits(adapter.get(), &offered) == WGPUStatus_Success) {
    limits.maxBufferSize = std::max(limits.maxBufferSize, offered.maxBufferSize);
    limits.maxStorageBufferBindingSize =
        std::max(limits.maxStorageBufferBindingSize, offered.maxStorageBufferBindingSize);
  }
  WGPUDeviceDescriptor desc{};
  desc.label = gpu::sv("vesko-gpu");
  desc.requiredLimits = &limits;
  const WGPUFeatureName unorm16 = WGPUFeatureName_Unorm16TextureFormats;
  const bool has_unorm16 = wgpuAdapterHasFeature(adapter.get(), unorm16) != 0;
  if (has_unorm16) {
    desc.requiredFeatureCount = 1;
    desc.requiredFeatures = &unorm16;
  }
  desc.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
  GpuDevice result;
  desc.deviceLostCallbackInfo.callback = on_device_lost;
  desc.deviceLostCallbackInfo.userdata1 = result.fault.get();
  desc.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;
  desc.uncapturedErrorCallbackInfo.userdata1 = result.fault.get();

  struct Answer {
    WGPUDevice device = nullptr;
    std::string message;
  } answer;
  WGPURequestDeviceCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message, void* out,
                         void*) {
    auto* a = static_cast<Answer*>(out);
    if (status == WGPURequestDeviceStatus_Success) {
      a->device = device;
    } else {
      a->message = gpu::to_string(message);
    }
  };
  callback.userdata1 = &answer;
  gpu::wait(instance.get(), wgpuAdapterRequestDevice(adapter.get(), &desc, callback));
  if (!answer.device) return "Device request failed: " + answer.message;

  result.device = gpu::Device(answer.device);
  result.queue = gpu::Queue(wgpuDeviceGetQueue(answer.device));
  result.instance = std::move(instance);
  result.backend = backend;
  result.adapter_name = std::move(adapter_name);
  result.core = adapter_level == WGPUFeatureLevel_Core;
  result.max_frame_bytes = std::min(limits.maxBufferSize, limits.maxStorageBufferBindingSize);
  result.unorm16 = has_unorm16;
  return result;
}

}  // namespace vesko
