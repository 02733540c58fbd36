/*
 * Generates and runs a one-axis blur as a compute step. blur_step_shader writes WGSL with the
 * weights, the radius and the run length as literals, and returns its three bindings (source,
 * target, axis record) in @binding order. BlurStep binds its two views and a 16-byte axis uniform
 * to those bindings by role. It sizes the one-dimensional dispatch to the same run count the
 * shader computes. The constructor copies the raw pipeline handle from `program`, so that
 * program's pipeline must already exist when a step is made; record then only encodes one compute
 * pass.
 */
#include "passes/blur_step.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vesko {
namespace {

constexpr int kRun = kBlurRun;
constexpr uint32_t kGroup = kBlurGroup;

// Writes a float as a WGSL f32 literal. Nine significant digits give back the same float, and a
// value printed with no point or exponent gets ".0", so 1 becomes "1.0f" and 0.25 becomes "0.25f".
std::string literal(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

// A tap's weight is a scalar, or with per_channel a vec3f of the three channel weights; without
// per_channel only w[0] is used.
std::string weight(const std::array<float, 3>& w, bool per_channel) {
  if (!per_channel) return literal(w[0]);
  return "vec3f(" + literal(w[0]) + ", " + literal(w[1]) + ", " + literal(w[2]) + ")";
}

}  // namespace

Shader blur_step_shader(const BlurWeights& weights, TexelReads reads) {
  // r is the radius: taps[0] weights the centre and taps[i] weights both texels at distance i, so
  // five taps give r = 4.
  const int r = static_cast<int>(weights.taps.size()) - 1;
  const bool storage_reads = reads == TexelReads::Storage;
  // The channels summed: the colour, or red alone.
  const std::string channels = weights.red_only ? ".r" : ".rgb";
  // A red-only sum is a scalar, so its weights must be scalars too.
  const bool per_channel = weights.per_channel && !weights.red_only;
  std::string w;
  // Reading a storage texture with read access needs this WGSL language extension.
  if (storage_reads) w += "requires readonly_and_readwrite_storage_textures;\n\n";
  w += "// One axis of a blur; taps past the border read the edge texel.\n";
  w += "struct BlurAxis {\n  step: vec2i,\n  _pad: vec2i,\n};\n\n";
  w += storage_reads ? "@group(0) @binding(0) var src: texture_storage_2d<rgba16float, read>;\n"
                     : "@group(0) @binding(0) var src: texture_2d<f32>;\n";
  w += "@group(0) @binding(1) var dst: texture_storage_2d<rgba16float, write>;\n";
  w += "@group(0) @binding(2) var<uniform> axis: BlurAxis;\n\n";
  const std::string run = std::to_string(kRun);
  w += "@compute @workgroup_size(" + std::to_string(kGroup) + ")\n";
  w += "fn main(@builtin(global_invocation_id) id: vec3u) {\n";
  w += "  let size = vec2i(textureDimensions(src));\n";
  w += "  let last = size - 1;\n";
  w += "  let s = axis.step;\n";
  // Invocation i starts run (i mod grid.x, i div grid.x) of the runs along the axis.
  w += "  let grid = select(size, (size + " + std::to_string(kRun - 1) + ") / " + run + ", s != vec2i(0));\n";
  w += "  let i = i32(id.x);\n";
  // The dispatch is rounded up to whole workgroups, so the last workgroup can hold invocations
  // past the final run.
  w += "  if (i >= grid.x * grid.y) { return; }\n";
  // The run index along the axis is scaled by kRun: with grid.x = 4, i = 5 starts at (32, 1).
  w += "  let p = vec2i(i % grid.x, i / grid.x) * (vec2i(1) + s * " + std::to_string(kRun - 1) + ");\n";
  // This is the number of texels left after p along the axis. In a 100-wide row the last run
  // starts at 96 and leaves 3, so only outputs 0 to 3 are stored.
  w += "  let remaining = dot(last - p, s);\n";
  // w<i> is the weight of the taps at +i and -i, written out once: the sums name them,
  // which keeps the shader text, and so its parsing before the first frame, short.
  for (int i = 0; i <= r; ++i) {
    w += "  const w" + std::to_string(i) + " = " + weight(weights.taps[i], per_channel) + ";\n";
  }
  // t<j> is the texel at offset j - r from p along the axis.
  for (int j = 0; j < kRun + 2 * r; ++j) {
    // Each invocation loads kRun + 2r texels rather than kRun * (2r + 1), and the clamp repeats
    // the edge texel. A storage texture load takes no mip level; a sampled load takes level 0.
    w += "  let t" + std::to_string(j) + " = textureLoad(src, clamp(p + s * " + std::to_string(j - r) +
         ", vec2i(0), last)" + (storage_reads ? ")" : ", 0)") + channels + ";\n";
  }
  for (int o = 0; o < kRun; ++o) {
    // Output o lies at offset o, which is t<o + r>, and each weight w<i> multiplies the pair t<c +
    // i> + t<c - i>.
    const int c = o + r;
    std::string sum = "w0 * t" + std::to_string(c);
    for (int i = 1; i <= r; ++i) {
      sum +=
          " + w" + std::to_string(i) + " * (t" + std::to_string(c + i) + " + t" + std::to_string(c - i) + ")";
    }
    w += "  if (" + std::to_string(o) + " <= remaining) {\n";
    // Alpha is always stored as 1.0, and a red-only blur stores zero green and blue.
    const std::string colour = weights.red_only ? sum + ", 0.0, 0.0" : sum;
    w += "    textureStore(dst, p + s * " + std::to_string(o) + ", vec4f(" + colour + ", 1.0));\n  }\n";
  }
  w += "}\n";
  // These bindings are listed in the order of @binding 0, 1 and 2 above, which make_bind_group
  // relies on.
  return {w,
          {{storage_reads ? BindingKind::TexelsRead : BindingKind::Texture2d, BindingRole::Source},
           {BindingKind::TexelsWrite, BindingRole::Target},
           {BindingKind::Uniform, BindingRole::Record}}};
}

BlurStep::BlurStep(WGPUDevice device, WGPUQueue queue, const ComputeProgram& program, Axis axis,
                   WGPUTextureView source, WGPUTextureView target, Extent size)
    : pipeline_(program.pipeline.get()) {
  const bool horizontal = axis == Axis::Horizontal;
  // Four i32 values laid out as BlurAxis: the step (1, 0) or (0, 1), then its padding, 16 bytes in
  // all.
  const int32_t step[4] = {horizontal ? 1 : 0, horizontal ? 0 : 1, 0, 0};
  axis_ = create_buffer(device, "blur-axis", sizeof step, WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue, axis_.get(), 0, step, sizeof step);

  bind_group_ = make_bind_group(device, program.layout.get(), program.shader.bindings, [&](const Binding& b) {
    switch (b.role) {
      case BindingRole::Source: return BoundResource{source};
      case BindingRole::Target: return BoundResource{target};
      case BindingRole::Record: return BoundResource{nullptr, nullptr, axis_.get()};
      default: throw std::logic_error("a blur step binds its source, target and axis only");
    }
  });

  // One invocation per run of outputs along the axis, one run per texel across it.
  const uint64_t run = static_cast<uint64_t>(kRun);
  // This matches grid.x * grid.y in the shader. For 1920 by 1080 blurred horizontally, 60 * 1080 =
  // 64800 runs need 1013 workgroups of 64, and the last of them is half idle.
  const uint64_t runs = horizontal ? (size.width + run - 1) / run * size.height
                                   : uint64_t{size.width} * ((size.height + run - 1) / run);
  groups_ = static_cast<uint32_t>((runs + kGroup - 1) / kGroup);
}

void BlurStep::record(WGPUCommandEncoder encoder) const {
  gpu::ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder, nullptr));
  wgpuComputePassEncoderSetPipeline(pass.get(), pipeline_);
  wgpuComputePassEncoderSetBindGroup(pass.get(), 0, bind_group_.get(), 0, nullptr);
  // Only x is dispatched, which matches the one-dimensional numbering of runs in the shader.
  wgpuComputePassEncoderDispatchWorkgroups(pass.get(), groups_, 1, 1);
  wgpuComputePassEncoderEnd(pass.get());
}

}  // namespace vesko
