#include "passes/pipeline_batch.h"

#include "webgpu/gpu_error.h"
#include "webgpu/wait.h"

namespace vesko {
namespace {

// The library's answer for one request: the pipeline into the request's slot, or the
// reason it made none.
template <typename Pipeline, typename Handle>
void answer(WGPUCreatePipelineAsyncStatus status, Pipeline pipeline, WGPUStringView message, void* out,
            void* error) {
  if (status == WGPUCreatePipelineAsyncStatus_Success) {
    static_cast<Handle*>(out)->reset(pipeline);
  } else {
    *static_cast<std::string*>(error) = gpu::to_string(message);
    Handle refused(pipeline);  // released, should the library have handed one out anyway
  }
}

}  // namespace

PipelineBatch::~PipelineBatch() {
  try {
    wait();
  } catch (const GpuError&) {
    // Already on the way out because of another failure; that one is reported.
  }
}

PipelineBatch::Request& PipelineBatch::next(void* out) {
  pending_.push_back(std::make_unique<Request>());
  pending_.back()->out = out;
  return *pending_.back();
}

void PipelineBatch::add(WGPUDevice device, const WGPURenderPipelineDescriptor& desc,
                        gpu::RenderPipeline* out) {
  Request& r = next(out);
  WGPUCreateRenderPipelineAsyncCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = answer<WGPURenderPipeline, gpu::RenderPipeline>;
  callback.userdata1 = r.out;
  callback.userdata2 = &r.error;
  r.future = wgpuDeviceCreateRenderPipelineAsync(device, &desc, callback);
}

void PipelineBatch::add(WGPUDevice device, const WGPUComputePipelineDescriptor& desc,
                        gpu::ComputePipeline* out) {
  Request& r = next(out);
  WGPUCreateComputePipelineAsyncCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = answer<WGPUComputePipeline, gpu::ComputePipeline>;
  callback.userdata1 = r.out;
  callback.userdata2 = &r.error;
  r.future = wgpuDeviceCreateComputePipelineAsync(device, &desc, callback);
}

void PipelineBatch::wait() {
  std::vector<std::unique_ptr<Request>> requests = std::move(pending_);
  pending_.clear();
  std::string failure;
  for (auto& r : requests) {
    try {
      gpu::wait(instance_, r->future);
    } catch (const GpuError& e) {
      // The answer may still come later: its request must stay where it is.
      if (failure.empty()) failure = e.what();
      r.release();
      continue;
    }
    if (failure.empty() && !r->error.empty()) failure = "GPU error: " + r->error;
  }
  if (!failure.empty()) throw GpuError(failure);
}

}  // namespace vesko
