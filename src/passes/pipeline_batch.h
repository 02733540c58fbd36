#pragma once
// Pipelines compiled side by side. Each request hands its descriptor to the library at
// once, which compiles it on a worker thread of its own; wait() returns when all are
// done. One after another, the compilation kept all but one core idle before the first
// frame.
#include <memory>
#include <string>
#include <vector>

#include "webgpu/handles.h"

namespace vesko {

class PipelineBatch {
 public:
  // The instance of the device the pipelines are made on, through which they are
  // waited for.
  explicit PipelineBatch(WGPUInstance instance) : instance_(instance) {}
  // Waits for whatever is still compiling, so no callback outlives the batch.
  ~PipelineBatch();

  // Starts compiling. `*out` receives the pipeline during wait(); it must stay in place
  // until then. The descriptor and what it points to are needed only during the call.
  void add(WGPUDevice device, const WGPURenderPipelineDescriptor& desc, gpu::RenderPipeline* out);
  void add(WGPUDevice device, const WGPUComputePipelineDescriptor& desc, gpu::ComputePipeline* out);

  // Blocks until every pipeline asked for is compiled. A pipeline the library refused
  // throws GpuError with its message, once all have finished.
  void wait();

  PipelineBatch(const PipelineBatch&) = delete;
  PipelineBatch& operator=(const PipelineBatch&) = delete;

 private:
  struct Request {
    std::string error;  // the library's message when it refused the pipeline
    WGPUFuture future{};
  };
  Request& next();

  WGPUInstance instance_;
  std::vector<std::unique_ptr<Request>> pending_;
};

}  // namespace vesko
