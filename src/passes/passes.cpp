/*
 * Turns Shaders into programs and records passes. Both request_program overloads store the shader
 * in *out, create its bind group layout and a one-group pipeline layout at once, and hand a
 * pipeline descriptor to the batch, which fills out->pipeline later. The render overload pairs the
 * shared full-screen vertex stage with the shader's fs entry. run_pass then draws that pipeline's
 * single triangle over a target.
 */
#include "passes/passes.h"

#include <utility>

#include "shaders/shader_sources.h"

namespace vesko {

gpu::ShaderModule create_shader_module(WGPUDevice device, std::string_view source, const char* label) {
  WGPUShaderSourceWGSL wgsl{};
  wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
  wgsl.code = gpu::sv(source);
  WGPUShaderModuleDescriptor desc{};
  desc.nextInChain = &wgsl.chain;
  desc.label = gpu::sv(label);
  return gpu::ShaderModule(wgpuDeviceCreateShaderModule(device, &desc));
}

gpu::ShaderModule create_vertex_module(WGPUDevice device) {
  return create_shader_module(device, shaders::fullscreen_wgsl, "vertex");
}

namespace {

// The pipeline layout of a program's one bind group.
gpu::PipelineLayout pipeline_layout_of(WGPUDevice device, WGPUBindGroupLayout layout) {
  WGPUPipelineLayoutDescriptor desc{};
  desc.bindGroupLayoutCount = 1;
  // This points at the parameter itself, whose address is needed only during the create call.
  desc.bindGroupLayouts = &layout;
  return gpu::PipelineLayout(wgpuDeviceCreatePipelineLayout(device, &desc));
}

}  // namespace

void request_program(PipelineBatch& batch, RenderProgram* out, WGPUDevice device, WGPUShaderModule vertex,
                     Shader shader, WGPUTextureFormat format, bool adds) {
  // The shader moves into *out first, so the layout is built from the copy that stays with the
  // program.
  out->shader = std::move(shader);
  out->layout = create_layout(device, out->shader.bindings, WGPUShaderStage_Fragment);
  // The module and the pipeline layout live until the batch has taken the descriptor.
  gpu::ShaderModule fragment = create_shader_module(device, out->shader.wgsl, "fragment");
  gpu::PipelineLayout pipeline_layout = pipeline_layout_of(device, out->layout.get());

  WGPUBlendState add{};
  // Colour is source plus destination, and alpha is source times zero plus destination: a target
  // at 0.2 drawn with 0.3 holds 0.5, with its alpha unchanged.
  add.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One};
  add.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_Zero, WGPUBlendFactor_One};
  WGPUColorTargetState target{};
  target.format = format;
  target.blend = adds ? &add : nullptr;  // without, the fragment result replaces the target
  target.writeMask = WGPUColorWriteMask_All;

  WGPUFragmentState fragment_state{};
  fragment_state.module = fragment.get();
  fragment_state.entryPoint = gpu::sv("fs");
  fragment_state.targetCount = 1;
  fragment_state.targets = &target;

  WGPURenderPipelineDescriptor desc{};
  desc.layout = pipeline_layout.get();
  desc.vertex.module = vertex;
  desc.vertex.entryPoint = gpu::sv("vs");
  // A triangle list with culling off, so the full-screen triangle is drawn whatever its winding.
  desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  desc.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
  desc.primitive.frontFace = WGPUFrontFace_CCW;
  desc.primitive.cullMode = WGPUCullMode_None;
  desc.primitive.unclippedDepth = 0;
  // A single sample, with every bit of the sample mask enabled.
  desc.multisample.count = 1;
  desc.multisample.mask = 0xFFFFFFFFu;
  desc.multisample.alphaToCoverageEnabled = 0;
  desc.fragment = &fragment_state;
  batch.add(device, desc, &out->pipeline);
}

void request_program(PipelineBatch& batch, ComputeProgram* out, WGPUDevice device, Shader shader,
                     const char* label) {
  out->shader = std::move(shader);
  out->layout = create_layout(device, out->shader.bindings, WGPUShaderStage_Compute);
  // The module and the pipeline layout live until the batch has taken the descriptor.
  gpu::ShaderModule module = create_shader_module(device, out->shader.wgsl, label);
  gpu::PipelineLayout pipeline_layout = pipeline_layout_of(device, out->layout.get());
  WGPUComputePipelineDescriptor desc{};
  desc.layout = pipeline_layout.get();
  desc.compute.module = module.get();
  desc.compute.entryPoint = gpu::sv("main");
  batch.add(device, desc, &out->pipeline);
}

void run_pass(WGPUCommandEncoder encoder, WGPURenderPipeline pipeline, WGPUBindGroup bind_group,
              WGPUTextureView target, bool keep) {
  WGPURenderPassColorAttachment attachment{};
  attachment.view = target;
  attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  // Without keep, the target starts as opaque black; with keep, its earlier contents stay for an
  // adding pipeline to blend onto.
  attachment.loadOp = keep ? WGPULoadOp_Load : WGPULoadOp_Clear;
  attachment.storeOp = WGPUStoreOp_Store;
  attachment.clearValue = WGPUColor{0.0, 0.0, 0.0, 1.0};

  WGPURenderPassDescriptor desc{};
  desc.colorAttachmentCount = 1;
  desc.colorAttachments = &attachment;
  gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &desc));
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, bind_group, 0, nullptr);
  // Three vertices and one instance make the single triangle that the vertex stage "vs" draws over
  // the target.
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

}  // namespace vesko
