#pragma once
#include "webgpu/webgpu_abi.h"

namespace vesko::gpu {

// Blocks the calling thread until `future` completes; its callback runs inside this call.
// The instance must have been created with capabilities.timedWaitAnyEnable = 1 and the
// future's callback mode must be WGPUCallbackMode_WaitAnyOnly. A failed wait leaves the
// program in no state to continue, so it reports to stderr and exits with status 101.
void wait(WGPUInstance instance, WGPUFuture future);

}  // namespace vesko::gpu
