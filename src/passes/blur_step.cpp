#include "passes/blur_step.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "passes/passes.h"

namespace vesko {
namespace {

// Outputs summed by one invocation. More share more reads, but the shader is unrolled
// and its compile time grows with them; 8 keeps a 33-tap step's compile short.
constexpr int kRun = 8;
constexpr uint32_t kGroup = 8;  // workgroup edge

std::string literal(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

std::string weight(const std::array<float, 3>& w, bool per_channel) {
  if (!per_channel) return literal(w[0]);
  return "vec3f(" + literal(w[0]) + ", " + literal(w[1]) + ", " + literal(w[2]) + ")";
}

bool horizontal(const KernelHeader& h) { return h.step[0] != 0; }

}  // namespace

bool runs_as_compute_blur(const KernelHeader& h) {
  const bool unit_x = (h.step[0] == 1 || h.step[0] == -1) && h.step[1] == 0;
  const bool unit_y = (h.step[1] == 1 || h.step[1] == -1) && h.step[0] == 0;
  return unit_x || unit_y;
}

std::string blur_step_wgsl(const KernelHeader& header, const std::vector<std::array<float, 3>>& weights,
                           bool per_channel, WGPUTextureFormat format) {
  const int r = header.radius;
  const bool h = horizontal(header);
  const std::string step = h ? "vec2i(1, 0)" : "vec2i(0, 1)";
  const char* axis = h ? "x" : "y";
  std::string w;
  w += "// One axis of a blur; taps past the border read the edge texel.\n";
  w += "@group(0) @binding(0) var src: texture_2d<f32>;\n";
  w += std::string("@group(0) @binding(1) var dst: texture_storage_2d<") +
       (format == WGPUTextureFormat_RGBA32Float ? "rgba32float" : "rgba16float") + ", write>;\n\n";
  w += "@compute @workgroup_size(" + std::to_string(kGroup) + ", " + std::to_string(kGroup) + ")\n";
  w += "fn main(@builtin(global_invocation_id) id: vec3u) {\n";
  w += "  let last = vec2i(textureDimensions(src)) - 1;\n";
  w += h ? "  let p = vec2i(i32(id.x) * " + std::to_string(kRun) + ", i32(id.y));\n"
         : "  let p = vec2i(i32(id.x), i32(id.y) * " + std::to_string(kRun) + ");\n";
  w += "  if (p.x > last.x || p.y > last.y) { return; }\n";
  // t<j> is the texel at offset j - r from p along the axis.
  for (int j = 0; j < kRun + 2 * r; ++j) {
    w += "  let t" + std::to_string(j) + " = textureLoad(src, clamp(p + " + step + " * " +
         std::to_string(j - r) + ", vec2i(0), last), 0).rgb;\n";
  }
  for (int o = 0; o < kRun; ++o) {
    const int c = o + r;
    std::string sum = weight(weights[0], per_channel) + " * t" + std::to_string(c);
    for (int i = 1; i <= r; ++i) {
      sum += "\n      + " + weight(weights[i], per_channel) + " * (t" + std::to_string(c + i) + " + t" +
             std::to_string(c - i) + ")";
    }
    const std::string at = "p + " + step + " * " + std::to_string(o);
    w += "  if (p." + std::string(axis) + " + " + std::to_string(o) + " <= last." + axis + ") {\n";
    w += "    textureStore(dst, " + at + ", vec4f(" + sum + ", 1.0));\n  }\n";
  }
  w += "}\n";
  return w;
}

std::unique_ptr<BlurStep> make_blur_step(WGPUDevice device, Stage stage, const float* record, Extent size,
                                         WGPUTextureView source, WGPUTextureView target,
                                         WGPUTextureFormat format) {
  if (stage == Stage::ScatterBlur) {
    uniforms::Record48 r;
    std::copy(record, record + r.size(), r.begin());
    const ScatterKernel k = scatter_kernel(r, size, size);
    if (!runs_as_compute_blur(k.header)) return nullptr;
    return std::make_unique<BlurStep>(device, k, source, target, format, size.width, size.height);
  }
  uniforms::Record16 r;
  std::copy(record, record + r.size(), r.begin());
  const BlurKernel k = gaussian_kernel(r, size, size);
  if (!runs_as_compute_blur(k.header)) return nullptr;
  return std::make_unique<BlurStep>(device, k, source, target, format, size.width, size.height);
}

BlurStep::BlurStep(WGPUDevice device, const BlurKernel& kernel, WGPUTextureView source,
                   WGPUTextureView target, WGPUTextureFormat format, uint32_t width, uint32_t height)
    : width_(width), height_(height) {
  std::vector<std::array<float, 3>> weights;
  for (int i = 0; i <= kernel.header.radius; ++i) weights.push_back({kernel.weights[i], kernel.weights[i], kernel.weights[i]});
  create(device, kernel.header, weights, false, source, target, format);
}

BlurStep::BlurStep(WGPUDevice device, const ScatterKernel& kernel, WGPUTextureView source,
                   WGPUTextureView target, WGPUTextureFormat format, uint32_t width, uint32_t height)
    : width_(width), height_(height) {
  std::vector<std::array<float, 3>> weights;
  for (int i = 0; i <= kernel.header.radius; ++i) {
    weights.push_back({kernel.weights[i][0], kernel.weights[i][1], kernel.weights[i][2]});
  }
  create(device, kernel.header, weights, true, source, target, format);
}

void BlurStep::create(WGPUDevice device, const KernelHeader& header,
                      const std::vector<std::array<float, 3>>& weights, bool per_channel,
                      WGPUTextureView source, WGPUTextureView target, WGPUTextureFormat format) {
  WGPUBindGroupLayoutEntry entries[2]{};
  entries[0].binding = 0;
  entries[0].visibility = WGPUShaderStage_Compute;
  entries[0].texture.sampleType = WGPUTextureSampleType_Float;
  entries[0].texture.viewDimension = WGPUTextureViewDimension_2D;
  entries[1].binding = 1;
  entries[1].visibility = WGPUShaderStage_Compute;
  entries[1].storageTexture.access = WGPUStorageTextureAccess_WriteOnly;
  entries[1].storageTexture.format = format;
  entries[1].storageTexture.viewDimension = WGPUTextureViewDimension_2D;
  WGPUBindGroupLayoutDescriptor layout_desc{};
  layout_desc.entryCount = 2;
  layout_desc.entries = entries;
  layout_ = gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &layout_desc));

  WGPUBindGroupLayout layout = layout_.get();
  WGPUPipelineLayoutDescriptor pipeline_layout_desc{};
  pipeline_layout_desc.bindGroupLayoutCount = 1;
  pipeline_layout_desc.bindGroupLayouts = &layout;
  gpu::PipelineLayout pipeline_layout(wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_desc));

  gpu::ShaderModule module = create_shader_module(device, blur_step_wgsl(header, weights, per_channel, format), "blur");
  WGPUComputePipelineDescriptor desc{};
  desc.layout = pipeline_layout.get();
  desc.compute.module = module.get();
  desc.compute.entryPoint = gpu::sv("main");
  pipeline_ = gpu::ComputePipeline(wgpuDeviceCreateComputePipeline(device, &desc));

  WGPUBindGroupEntry bound[2]{};
  bound[0].binding = 0;
  bound[0].textureView = source;
  bound[0].size = WGPU_WHOLE_SIZE;
  bound[1].binding = 1;
  bound[1].textureView = target;
  bound[1].size = WGPU_WHOLE_SIZE;
  WGPUBindGroupDescriptor group_desc{};
  group_desc.layout = layout;
  group_desc.entryCount = 2;
  group_desc.entries = bound;
  bind_group_ = gpu::BindGroup(wgpuDeviceCreateBindGroup(device, &group_desc));

  // One invocation per run of outputs along the axis, one per texel across it.
  const uint32_t run = static_cast<uint32_t>(kRun);
  const uint32_t invocations_x = horizontal(header) ? (width_ + run - 1) / run : width_;
  const uint32_t invocations_y = horizontal(header) ? height_ : (height_ + run - 1) / run;
  groups_x_ = (invocations_x + kGroup - 1) / kGroup;
  groups_y_ = (invocations_y + kGroup - 1) / kGroup;
}

void BlurStep::record(WGPUCommandEncoder encoder) const {
  gpu::ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder, nullptr));
  wgpuComputePassEncoderSetPipeline(pass.get(), pipeline_.get());
  wgpuComputePassEncoderSetBindGroup(pass.get(), 0, bind_group_.get(), 0, nullptr);
  wgpuComputePassEncoderDispatchWorkgroups(pass.get(), groups_x_, groups_y_, 1);
  wgpuComputePassEncoderEnd(pass.get());
}

}  // namespace vesko
