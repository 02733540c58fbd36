#pragma once
// Programs: a shader with the layout of its bindings and its pipeline, a full-screen
// render pipeline of a composed fragment shader and the shared vertex stage, or the
// compute pipeline of a step; and the recording of one pass that draws one triangle
// over the target.
#include <string_view>

#include "passes/bindings.h"
#include "passes/pipeline_batch.h"
#include "webgpu/handles.h"

namespace vesko {

// Compiles WGSL source into a shader module.
gpu::ShaderModule create_shader_module(WGPUDevice device, std::string_view source, const char* label);

// The full-screen vertex stage (entry "vs"), compiled once and shared by every pipeline.
gpu::ShaderModule create_vertex_module(WGPUDevice device);

template <typename Pipeline>
struct Program {
  Shader shader;
  gpu::BindGroupLayout layout;  // of the shader's bindings, bind group 0
  Pipeline pipeline;
};
using RenderProgram = Program<gpu::RenderPipeline>;
using ComputeProgram = Program<gpu::ComputePipeline>;

// Makes `*out` the program of `shader`: the layout at once, the pipeline compiled in
// `batch`, which `*out` holds once the batch has waited; `*out` must stay where it is.
// A render program runs the shared vertex stage and the shader (entry "fs") into one
// colour target of `format`, written without blending, or with `adds` added onto the
// target's colour, its alpha kept. A compute program runs the shader's entry "main".
void request_program(PipelineBatch& batch, RenderProgram* out, WGPUDevice device, WGPUShaderModule vertex,
                     Shader shader, WGPUTextureFormat format, bool adds = false);
void request_program(PipelineBatch& batch, ComputeProgram* out, WGPUDevice device, Shader shader,
                     const char* label);

// Records one pass that covers the whole of `target` with the pipeline's output; with
// `keep`, the target's contents are loaded for the pipeline to blend onto.
void run_pass(WGPUCommandEncoder encoder, WGPURenderPipeline pipeline, WGPUBindGroup bind_group,
              WGPUTextureView target, bool keep = false);

}  // namespace vesko
