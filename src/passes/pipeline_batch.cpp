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

// Callback info that answers into `out` (the gpu::RenderPipeline or
// gpu::ComputePipeline) and `error`.
template <typename Info, typename Handle>
Info callback_into(Handle* out, std::string* error) {
  Info callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = answer<decltype(out->get()), Handle>;
  callback.userdata1 = out;
  callback.userdata2 = error;
  return callback;
}

}  // namespace

PipelineBatch::~PipelineBatch() {
  try {
    wait();
  } catch (const GpuError&) {
    // Already on the way out because of another failure; that one is reported.
  }
}

PipelineBatch::Request& PipelineBatch::next() {
  pending_.push_back(std::make_unique<Request>());
  return *pending_.back();
}

void PipelineBatch::add(WGPUDevice device, const WGPURenderPipelineDescriptor& desc,
                        gpu::RenderPipeline* out) {
  Request& r = next();
  r.future = wgpuDeviceCreateRenderPipelineAsync(
      device, &desc, callback_into<WGPUCreateRenderPipelineAsyncCallbackInfo>(out, &r.error));
}

void PipelineBatch::add(WGPUDevice device, const WGPUComputePipelineDescriptor& desc,
                        gpu::ComputePipeline* out) {
  Request& r = next();
  r.future = wgpuDeviceCreateComputePipelineAsync(
      device, &desc, callback_into<WGPUCreateComputePipelineAsyncCallbackInfo>(out, &r.error));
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
