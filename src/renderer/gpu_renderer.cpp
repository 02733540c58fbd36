#include "renderer/gpu_renderer.h"

#include <algorithm>

#include "passes/passes.h"
#include "passes/shader_sources.h"
#include "renderer/half_float.h"
#include "renderer/pass_records.h"
#include "renderer/resources.h"
#include "renderer/transfer.h"
#include "renderer/uniforms.h"

namespace vesko {
namespace {

constexpr WGPUTextureUsage kWorkUsage = WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst |
                                        WGPUTextureUsage_TextureBinding |
                                        WGPUTextureUsage_RenderAttachment;
constexpr WGPUBufferUsage kUniformUsage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;

template <size_t N>
void write_record(WGPUQueue queue, WGPUBuffer buffer, const std::array<float, N>& record) {
  wgpuQueueWriteBuffer(queue, buffer, 0, record.data(), sizeof(float) * N);
}

}  // namespace

std::optional<std::string> check_renderer_inputs(uint32_t width, uint32_t height,
                                                 const std::vector<float>* lut) {
  if (width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide) {
    return "Invalid frame size " + std::to_string(width) + "x" + std::to_string(height) +
           ": width and height must each be between 1 and " + std::to_string(kMaxFrameSide);
  }
  if (lut && lut->size() / 3 < kLutTexels) {
    return "Invalid LUT: " + std::to_string(lut->size()) + " values hold " +
           std::to_string(lut->size() / 3) + " complete RGB triples, a 33x33x33 table needs " +
           std::to_string(kLutTexels);
  }
  return std::nullopt;
}

std::vector<uint16_t> lut_texels(const std::vector<float>& lut) {
  // Red varies fastest and blue slowest, so triple i lands on texel
  // (i mod 33, (i div 33) mod 33, i div 1089): the list order is the texel order.
  std::vector<float> rgba(kLutTexels * 4);
  for (size_t i = 0; i < kLutTexels; ++i) {
    rgba[4 * i + 0] = lut[3 * i + 0];
    rgba[4 * i + 1] = lut[3 * i + 1];
    rgba[4 * i + 2] = lut[3 * i + 2];
    rgba[4 * i + 3] = 1.0f;
  }
  std::vector<uint16_t> halves(rgba.size());
  floats_to_halves(rgba.data(), halves.data(), rgba.size());
  return halves;
}

std::variant<std::unique_ptr<GpuRenderer>, std::string> GpuRenderer::create(
    uint32_t width, uint32_t height, const Params& params, const std::vector<float>* lut,
    uint32_t frame_index) {
  auto device_or_error = bring_up_device();
  if (auto* error = std::get_if<std::string>(&device_or_error)) return *error;

  std::unique_ptr<GpuRenderer> r(new GpuRenderer());
  r->gpu_ = std::get<GpuDevice>(std::move(device_or_error));
  WGPUDevice device = r->gpu_.device.get();
  WGPUQueue queue = r->gpu_.queue.get();

  r->sampler_ = create_sampler(device);
  r->standard_layout_ = create_layout(device, LayoutKind::Standard);
  r->blend_layout_ = create_layout(device, LayoutKind::Blend);
  r->combine_layout_ = create_layout(device, LayoutKind::Combine);
  r->lut_layout_ = create_layout(device, LayoutKind::Lut);

  const uint32_t half_w = std::max(width / 2, 1u);
  const uint32_t half_h = std::max(height / 2, 1u);
  auto texture_2d = [&](const char* label, uint32_t w, uint32_t h, WGPUTextureFormat format,
                        WGPUTextureUsage usage) {
    return create_texture(device, {label, w, h, 1, WGPUTextureDimension_2D, format, usage});
  };
  r->src_texture_ = texture_2d("src", width, height, WGPUTextureFormat_RGBA8Unorm,
                               WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding);
  r->work_a_ = texture_2d(nullptr, width, height, WGPUTextureFormat_RGBA16Float, kWorkUsage);
  r->work_b_ = texture_2d(nullptr, width, height, WGPUTextureFormat_RGBA16Float, kWorkUsage);
  r->half_a_ = texture_2d(nullptr, half_w, half_h, WGPUTextureFormat_RGBA16Float, kWorkUsage);
  r->half_b_ = texture_2d(nullptr, half_w, half_h, WGPUTextureFormat_RGBA16Float, kWorkUsage);
  r->half_c_ = texture_2d(nullptr, half_w, half_h, WGPUTextureFormat_RGBA16Float, kWorkUsage);
  r->output_texture_ = texture_2d(nullptr, width, height, WGPUTextureFormat_RGBA8Unorm, kWorkUsage);

  auto working = [&](std::string_view source, WGPUBindGroupLayout layout) {
    return create_pipeline(device, source, layout, WGPUTextureFormat_RGBA16Float);
  };
  WGPUBindGroupLayout standard = r->standard_layout_.get();
  r->grade_pipeline_ = working(shaders::color_grade_wgsl, standard);
  r->threshold_pipeline_ = working(shaders::threshold_wgsl, standard);
  r->blur_pipeline_ = working(shaders::gaussian_blur_wgsl, standard);
  r->scatter_pipeline_ = working(shaders::scatter_blur_wgsl, standard);
  r->combine_pipeline_ = working(shaders::combine_wgsl, r->combine_layout_.get());
  r->blend_pipeline_ = working(shaders::screen_blend_wgsl, r->blend_layout_.get());
  r->aberration_pipeline_ = working(shaders::aberration_wgsl, standard);
  r->grain_pipeline_ = working(shaders::grain_wgsl, standard);
  r->vignette_pipeline_ = working(shaders::vignette_wgsl, standard);
  r->split_tone_pipeline_ = working(shaders::split_tone_wgsl, standard);
  r->color_wheels_pipeline_ = working(shaders::color_wheels_wgsl, standard);
  r->shake_pipeline_ = working(shaders::camera_shake_wgsl, standard);
  r->colorspace_pipeline_ = working(shaders::colorspace_wgsl, standard);
  r->output_pipeline_ =
      create_pipeline(device, shaders::color_grade_wgsl, standard, WGPUTextureFormat_RGBA8Unorm);
  r->lut_pipeline_ = working(shaders::lut3d_wgsl, r->lut_layout_.get());

  if (lut) {
    std::vector<uint16_t> texels = lut_texels(*lut);
    r->lut_texture_ = create_texture(device, {"input-lut", kLutSize, kLutSize, kLutSize,
                                              WGPUTextureDimension_3D, WGPUTextureFormat_RGBA16Float,
                                              WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
    upload_texture(queue, r->lut_texture_.get(), texels.data(), kLutSize * 8, kLutSize, kLutSize,
                   kLutSize);
  }

  auto uniform = [&](uint64_t size) { return create_buffer(device, nullptr, size, kUniformUsage); };
  r->grade_uniform_ = uniform(48);
  r->threshold_uniform_ = uniform(16);
  r->downsample_uniform_ = uniform(16);
  r->scatter_h_uniform_ = uniform(48);
  r->scatter_v_uniform_ = uniform(48);
  r->combine_uniform_ = uniform(16);
  r->aberration_uniform_ = uniform(16);
  r->grain_uniform_ = uniform(16);
  r->vignette_uniform_ = uniform(16);
  r->split_tone_uniform_ = uniform(48);
  r->color_wheels_uniform_ = uniform(48);
  r->shake_uniform_ = uniform(16);
  r->bloom_blur_h_uniform_ = uniform(16);
  r->bloom_blur_v_uniform_ = uniform(16);
  r->blend_uniform_ = uniform(16);
  r->to_linear_uniform_ = uniform(16);
  write_record(queue, r->to_linear_uniform_.get(), uniforms::colorspace_params(false));
  r->to_srgb_uniform_ = uniform(16);
  write_record(queue, r->to_srgb_uniform_.get(), uniforms::colorspace_params(true));
  r->output_uniform_ = uniform(48);
  write_record(queue, r->output_uniform_.get(), uniforms::neutral_color_params());

  r->padded_row_ = padded_row_bytes(width * 4);
  r->staging_buffer_ = create_buffer(device, "staging", uint64_t{r->padded_row_} * height,
                                     WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst);

  r->params_ = params;
  r->width_ = width;
  r->height_ = height;
  r->frame_index_ = frame_index;
  r->plan_ = plan_frame(r->params_, lut != nullptr);
  return r;
}

// Where one pass reads from and renders to. `target` null means the working texture
// that is not current, which then becomes current.
struct GpuRenderer::PassSetup {
  WGPURenderPipeline pipeline;
  WGPUBindGroupLayout layout;
  WGPUTexture source;
  WGPUTexture extra[2];  // further textures of the blend, combine and LUT layouts
  WGPUTexture target;
  WGPUBuffer uniform;
  const char* label;
};

GpuRenderer::PassSetup GpuRenderer::setup_for(Pass pass, WGPUTexture current,
                                              WGPUTexture other) const {
  WGPUBindGroupLayout standard = standard_layout_.get();
  WGPUTexture half_a = half_a_.get(), half_b = half_b_.get(), half_c = half_c_.get();
  switch (pass) {
    case Pass::Lut:
      return {lut_pipeline_.get(), lut_layout_.get(), current, {lut_texture_.get()}, other, nullptr, nullptr};
    case Pass::Grade:
      return {grade_pipeline_.get(), standard, current, {}, other, grade_uniform_.get(), nullptr};
    case Pass::ToLinear:
      return {colorspace_pipeline_.get(), standard, current, {}, other, to_linear_uniform_.get(), nullptr};
    case Pass::HalationThreshold:
      return {threshold_pipeline_.get(), standard, current, {}, half_c, threshold_uniform_.get(), nullptr};
    case Pass::HalationCopy:
      return {blur_pipeline_.get(), standard, current, {}, half_c, downsample_uniform_.get(), nullptr};
    case Pass::ScatterH:
      return {scatter_pipeline_.get(), standard, half_c, {}, half_b, scatter_h_uniform_.get(), nullptr};
    case Pass::ScatterV:
      return {scatter_pipeline_.get(), standard, half_b, {}, half_a, scatter_v_uniform_.get(), nullptr};
    case Pass::Combine:
      return {combine_pipeline_.get(), combine_layout_.get(), current, {half_a, half_c}, other,
              combine_uniform_.get(), "combine_bind_group"};
    case Pass::Aberration:
      return {aberration_pipeline_.get(), standard, current, {}, other, aberration_uniform_.get(), nullptr};
    case Pass::BloomCopy:
      return {blur_pipeline_.get(), standard, current, {}, half_a, downsample_uniform_.get(), nullptr};
    case Pass::BloomBlurH:
      return {blur_pipeline_.get(), standard, half_a, {}, half_b, bloom_blur_h_uniform_.get(), nullptr};
    case Pass::BloomBlurV:
      return {blur_pipeline_.get(), standard, half_b, {}, half_a, bloom_blur_v_uniform_.get(), nullptr};
    case Pass::Blend:
      return {blend_pipeline_.get(), blend_layout_.get(), current, {half_a}, other, blend_uniform_.get(), nullptr};
    case Pass::Grain:
      return {grain_pipeline_.get(), standard, current, {}, other, grain_uniform_.get(), nullptr};
    case Pass::Vignette:
      return {vignette_pipeline_.get(), standard, current, {}, other, vignette_uniform_.get(), nullptr};
    case Pass::ToSrgb:
      return {colorspace_pipeline_.get(), standard, current, {}, other, to_srgb_uniform_.get(), nullptr};
    case Pass::ColorWheels:
      return {color_wheels_pipeline_.get(), standard, current, {}, other, color_wheels_uniform_.get(), nullptr};
    case Pass::SplitTone:
      return {split_tone_pipeline_.get(), standard, current, {}, other, split_tone_uniform_.get(), nullptr};
    case Pass::Shake:
      return {shake_pipeline_.get(), standard, current, {}, other, shake_uniform_.get(), nullptr};
    case Pass::Output:
      return {output_pipeline_.get(), standard, current, {}, output_texture_.get(), output_uniform_.get(), nullptr};
  }
  return {};
}

void GpuRenderer::record_pass(WGPUCommandEncoder encoder, Pass pass, WGPUTexture& current) {
  WGPUTexture other = current == work_a_.get() ? work_b_.get() : work_a_.get();
  PassSetup s = setup_for(pass, current, other);

  PassRecord record = pass_record(pass, params_, {width_, height_, frame_index_});
  if (record.count > 0) {
    wgpuQueueWriteBuffer(gpu_.queue.get(), s.uniform, 0, record.values.data(),
                         sizeof(float) * record.count);
  }

  // One view per texture use and one bind group per pass, released once recorded.
  std::vector<gpu::TextureView> views;
  views.push_back(create_view(s.source));
  for (WGPUTexture extra : s.extra) {
    if (extra) views.push_back(create_view(extra, /*volume=*/pass == Pass::Lut));
  }
  std::vector<WGPUTextureView> bound;
  for (const gpu::TextureView& view : views) bound.push_back(view.get());
  gpu::BindGroup bind_group =
      create_bind_group(gpu_.device.get(), s.layout, bound, sampler_.get(), s.uniform, s.label);
  gpu::TextureView target = create_view(s.target);
  run_pass(encoder, s.pipeline, bind_group.get(), target.get());
  if (s.target == other) current = other;
}

std::vector<uint8_t> GpuRenderer::render_frame(const uint8_t* frame) {
  ++frame_index_;  // wraps modulo 2^32; the first frame renders with 1
  WGPUDevice device = gpu_.device.get();
  WGPUQueue queue = gpu_.queue.get();
  upload_texture(queue, src_texture_.get(), frame, width_ * 4, width_, height_);

  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device, nullptr));
  WGPUTexture current = src_texture_.get();
  for (Pass pass : plan_) record_pass(encoder.get(), pass, current);
  record_readback_copy(encoder.get(), output_texture_.get(), staging_buffer_.get(), width_, height_,
                       padded_row_);
  gpu::CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  WGPUCommandBuffer submitted = commands.get();
  wgpuQueueSubmit(queue, 1, &submitted);

  return read_staging_rows(gpu_.instance.get(), staging_buffer_.get(), width_ * 4, padded_row_,
                           height_);
}

}  // namespace vesko
