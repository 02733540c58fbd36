#include "webgpu/wait.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vesko::gpu {

void wait(WGPUInstance instance, WGPUFuture future) {
  WGPUFutureWaitInfo info{future, 0};
  WGPUWaitStatus status = wgpuInstanceWaitAny(instance, 1, &info, UINT64_MAX);
  if (status != WGPUWaitStatus_Success || !info.completed) {
    std::fprintf(stderr, "GPU wait failed (wait status %u, completed %u)\n", static_cast<unsigned>(status),
                 static_cast<unsigned>(info.completed));
    std::fflush(stderr);
    // _Exit: a GPU object may be mid-callback; running static destructors could deadlock.
    std::_Exit(101);
  }
}

}  // namespace vesko::gpu
