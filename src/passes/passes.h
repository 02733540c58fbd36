#pragma once
// Full-screen passes: pipelines from a composed fragment shader and the shared vertex
// stage, and the recording of one pass that draws one triangle over the target; and
// the compute pipelines of the other steps.
#include <string_view>

#include "passes/pipeline_batch.h"
#include "webgpu/handles.h"

namespace vesko {

// Compiles WGSL source into a shader module.
gpu::ShaderModule create_shader_module(WGPUDevice device, std::string_view source, const char* label);

// The full-screen vertex stage (entry "vs"), compiled once and shared by every pipeline.
gpu::ShaderModule create_vertex_module(WGPUDevice device);

// A render pipeline of the shared vertex stage and `fragment_source` (entry "fs") with
// `layout` as bind group 0 and one colour target of `format`, written without blending,
// or with `adds` added onto the target's colour, its alpha kept. It is compiled in
// `batch`: `*out` holds it once the batch has waited.
void request_pipeline(PipelineBatch& batch, gpu::RenderPipeline* out, WGPUDevice device,
                      WGPUShaderModule vertex, std::string_view fragment_source, WGPUBindGroupLayout layout,
                      WGPUTextureFormat format, bool adds = false);

// A compute pipeline of `source` (entry "main") with `layout` as bind group 0, compiled
// in `batch`: `*out` holds it once the batch has waited.
void request_compute_pipeline(PipelineBatch& batch, gpu::ComputePipeline* out, WGPUDevice device,
                              std::string_view source, const char* label, WGPUBindGroupLayout layout);

// Records one pass that covers the whole of `target` with the pipeline's output; with
// `keep`, the target's contents are loaded for the pipeline to blend onto.
void run_pass(WGPUCommandEncoder encoder, WGPURenderPipeline pipeline, WGPUBindGroup bind_group,
              WGPUTextureView target, bool keep = false);

}  // namespace vesko
