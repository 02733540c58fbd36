#pragma once
// Full-screen effect passes: one pipeline per fragment source, one triangle per pass.
#include <string_view>

#include "webgpu/handles.h"

namespace vesko {

// Compiles the shared full-screen vertex stage and `fragment_source` (entry "fs") into
// a render pipeline with `layout` as bind group 0 and one colour target of `format`,
// written without blending.
gpu::RenderPipeline create_pipeline(WGPUDevice device, std::string_view fragment_source,
                                    WGPUBindGroupLayout layout, WGPUTextureFormat format);

// Records one pass that covers the whole of `target` with the pipeline's output.
void run_pass(WGPUCommandEncoder encoder, WGPURenderPipeline pipeline, WGPUBindGroup bind_group,
              WGPUTextureView target);

}  // namespace vesko
