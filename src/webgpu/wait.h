#pragma once
#include "webgpu/webgpu_abi.h"

namespace vesko::gpu {

// Blocks the calling thread until `future` completes; its callback runs inside this call.
// The instance must have been created with capabilities.timedWaitAnyEnable = 1 and the
// future's callback mode must be WGPUCallbackMode_WaitAnyOnly. A failed wait throws GpuError.
void wait(WGPUInstance instance, WGPUFuture future);

}  // namespace vesko::gpu
