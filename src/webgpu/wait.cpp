/*
 * Waits on one future with no timeout, throwing GpuError with the wait status and completion flag
 * when the wait fails or the future is still incomplete.
 */
#include "webgpu/wait.h"

#include <cstdint>
#include <string>

#include "webgpu/gpu_error.h"

namespace vesko::gpu {

void wait(WGPUInstance instance, WGPUFuture future) {
  WGPUFutureWaitInfo info{future, 0};
  WGPUWaitStatus status = wgpuInstanceWaitAny(instance, 1, &info, UINT64_MAX);
  if (status != WGPUWaitStatus_Success || !info.completed) {
    throw GpuError("GPU wait failed (wait status " + std::to_string(status) + ", completed " +
                   std::to_string(info.completed) + ")");
  }
}

}  // namespace vesko::gpu
