#include "renderer/gpu_renderer.h"

#include <algorithm>
#include <stdexcept>

#include "passes/passes.h"
#include "passes/pipeline_batch.h"
#include "passes/resources.h"
#include "renderer/half_float.h"
#include "webgpu/gpu_error.h"

namespace vesko {
namespace {

constexpr WGPUTextureUsage kWorkUsage = WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst |
                                        WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment;
// The rgba16float images are also read through storage views (the texel reads), and
// the blur steps write the half-size ones as storage textures.
constexpr WGPUTextureUsage kImageUsage = kWorkUsage | WGPUTextureUsage_StorageBinding;
constexpr WGPUBufferUsage kUniformUsage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;

}  // namespace

std::optional<std::string> check_renderer_inputs(uint32_t width, uint32_t height, LutInput lut) {
  if (width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide) {
    return "Invalid frame size " + std::to_string(width) + "x" + std::to_string(height) +
           ": width and height must each be between 1 and " + std::to_string(kMaxFrameSide);
  }
  if (lut.values && lut.values->size() / 3 < lut.texels()) {
    const std::string n = std::to_string(lut.size);
    return "Invalid LUT: " + std::to_string(lut.values->size()) + " values hold " +
           std::to_string(lut.values->size() / 3) + " complete RGB triples, a " + n + "x" + n + "x" + n +
           " table needs " + std::to_string(lut.texels());
  }
  return std::nullopt;
}

std::vector<uint16_t> lut_texels(const std::vector<float>& lut, uint32_t size) {
  // Red varies fastest and blue slowest, so triple i lands on texel
  // (i mod N, (i div N) mod N, i div N^2): the list order is the texel order.
  const size_t texels = size_t{size} * size * size;
  std::vector<float> rgba(texels * 4);
  for (size_t i = 0; i < texels; ++i) {
    // Entries beyond the half range saturate: infinite texels would filter to NaN.
    rgba[4 * i + 0] = clamp_to_half_range(lut[3 * i + 0]);
    rgba[4 * i + 1] = clamp_to_half_range(lut[3 * i + 1]);
    rgba[4 * i + 2] = clamp_to_half_range(lut[3 * i + 2]);
    rgba[4 * i + 3] = 1.0f;
  }
  std::vector<uint16_t> halves(rgba.size());
  std::transform(rgba.begin(), rgba.end(), halves.begin(), float_to_half);
  return halves;
}

std::variant<std::unique_ptr<GpuRenderer>, std::string> GpuRenderer::create(
    uint32_t width, uint32_t height, const Params& params, LutInput lut, PixelFormat pixels,
    uint32_t frame_index, Fusion fusion, TexelReads texel_reads, DeepOutput deep_output) {
  auto device_or_error = bring_up_device();
  if (auto* error = std::get_if<std::string>(&device_or_error)) return *error;

  std::unique_ptr<GpuRenderer> r(new GpuRenderer());
  r->gpu_ = std::get<GpuDevice>(std::move(device_or_error));
  r->params_ = params;
  r->width_ = width;
  r->height_ = height;
  r->pixels_ = pixels;
  r->frame_index_ = frame_index;
  r->fusion_ = fusion;
  r->texel_reads_ = r->gpu_.core ? texel_reads : TexelReads::Sampled;
  r->deep_output_ = r->gpu_.unorm16 ? deep_output : DeepOutput::Uint16;
  if (r->frame_bytes() > r->gpu_.max_frame_bytes) {
    return "frames of " + std::to_string(width) + "x" + std::to_string(height) + " " +
           std::string(pixel_format_info(pixels).name) + " take " + std::to_string(r->frame_bytes()) +
           " bytes, more than this GPU's largest buffer (" + std::to_string(r->gpu_.max_frame_bytes) +
           " bytes)";
  }
  r->plan_ = plan_frame(r->params_, lut.values != nullptr);
  r->gpu_passes_ = map_to_gpu_passes(r->plan_, fusion);

  r->create_textures();
  r->create_lut(lut);
  r->create_uniforms();
  r->sampler_ = create_sampler(r->gpu_.device.get());
  r->vertex_ = create_vertex_module(r->gpu_.device.get());
  r->frame_buffer_ = create_buffer(r->gpu_.device.get(), "frame", r->frame_bytes(),
                                   WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst);
  r->make_slot(r->slots_[0]);
  r->gpu_.fault->check();
  return r;
}

// A slot's buffers are made when it is first needed: the first frame's alone before
// the first frame, the others while the GPU renders it.
void GpuRenderer::make_slot(Slot& slot) {
  slot.upload = std::make_unique<FrameUpload>(gpu_.instance.get(), gpu_.device.get(), frame_bytes());
  slot.readback = std::make_unique<FrameReadback>(gpu_.instance.get(), gpu_.device.get(), width_, height_,
                                                  bytes_per_pixel(pixels_));
}

// Programs compiled for earlier settings are kept for a return to them, up to this many;
// past it they are all let go, so a long look session does not grow without bound.
constexpr size_t kMaxKeptPrograms = 64;

void GpuRenderer::change_settings(const Params& params, LutInput lut) {
  replan(params, lut.values != nullptr);
  create_lut(lut);
  gpu_.fault->check();
}

void GpuRenderer::change_params(const Params& params) {
  replan(params, textures_[static_cast<size_t>(Texture::Lut)].get() != nullptr);
  gpu_.fault->check();
}

void GpuRenderer::replan(const Params& params, bool has_lut) {
  if (in_flight_ != 0) throw std::logic_error("settings changed with frames in flight");
  gpu_.fault->check();
  encoded_.clear();  // their bind groups name the record buffers and the LUT replaced here
  uniforms_.clear();
  programs_.trim(kMaxKeptPrograms);
  params_ = params;
  plan_ = plan_frame(params_, has_lut);
  gpu_passes_ = map_to_gpu_passes(plan_, fusion_);
  create_uniforms();
  records_written_ = false;
}

void GpuRenderer::create_textures() {
  WGPUDevice device = gpu_.device.get();
  const uint32_t half_w = half_size(width_), half_h = half_size(height_);
  auto make = [&](Texture role, const char* label, uint32_t w, uint32_t h, WGPUTextureFormat format,
                  WGPUTextureUsage usage) {
    const auto i = static_cast<size_t>(role);
    textures_[i] = create_texture(device, {label, w, h, 1, WGPUTextureDimension_2D, format, usage});
    views_[i] = create_view(textures_[i].get());
  };
  make(Texture::WorkA, nullptr, width_, height_, WGPUTextureFormat_RGBA16Float, kImageUsage);
  make(Texture::WorkB, nullptr, width_, height_, WGPUTextureFormat_RGBA16Float, kImageUsage);
  make(Texture::HalfA, nullptr, half_w, half_h, WGPUTextureFormat_RGBA16Float, kImageUsage);
  make(Texture::HalfB, nullptr, half_w, half_h, WGPUTextureFormat_RGBA16Float, kImageUsage);
  make(Texture::HalfC, nullptr, half_w, half_h, WGPUTextureFormat_RGBA16Float, kImageUsage);
  make(Texture::Output, nullptr, width_, height_, output_format(), kWorkUsage);
}

WGPUTextureFormat GpuRenderer::output_format() const {
  if (pixels_ == PixelFormat::Rgba) return WGPUTextureFormat_RGBA8Unorm;
  return deep_output_ == DeepOutput::Unorm16 ? WGPUTextureFormat_RGBA16Unorm : WGPUTextureFormat_RGBA16Uint;
}

void GpuRenderer::create_lut(LutInput lut) {
  WGPUDevice device = gpu_.device.get();
  const auto i = static_cast<size_t>(Texture::Lut);
  views_[i] = {};
  textures_[i] = {};
  if (lut.values) {
    std::vector<uint16_t> texels = lut_texels(*lut.values, lut.size);
    const uint32_t n = lut.size;
    textures_[i] =
        create_texture(device, {"input-lut", n, n, n, WGPUTextureDimension_3D, WGPUTextureFormat_RGBA16Float,
                                WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
    views_[i] = create_view(textures_[i].get(), /*volume=*/true);
    upload_texture(gpu_.queue.get(), textures_[i].get(), texels.data(), n * 8, n, n, n);
  }
}

// Each buffer holds its pass's record. A blur has none: its weights are baked into its
// compute step.
void GpuRenderer::create_uniforms() {
  for (Pass pass : plan_) {
    if (!pass->record.make || is_blur(*pass)) continue;
    uniforms_[pass] = create_buffer(gpu_.device.get(), nullptr, pass->record.size, kUniformUsage);
  }
}

// The passes are built on the first frame, when the records are made: blur steps bake
// their weights in, and effects are compiled for records that never change. Every
// program the chain lacks is asked for first, so that they all compile side by side.
void GpuRenderer::create_passes() {
  WGPUDevice device = gpu_.device.get();
  PipelineBatch batch(gpu_.instance.get());
  std::vector<const RenderProgram*> fragment_of(gpu_passes_.size());
  std::vector<const ComputeProgram*> blur_of(gpu_passes_.size());
  std::vector<ValueSteps> values_of(gpu_passes_.size());
  for (size_t i = 0; i < gpu_passes_.size(); ++i) {
    const GpuPass& g = gpu_passes_[i];
    if (is_blur(*g.passes.front())) {
      blur_of[i] = &programs_.blur(device, blur_pass_weights(g), texel_reads_, batch);
    } else {
      values_of[i] = request_value_steps(g, batch);
      fragment_of[i] = &request_fragment_program(g, batch);
    }
  }
  batch.wait();
  for (size_t i = 0; i < gpu_passes_.size(); ++i) {
    const GpuPass& g = gpu_passes_[i];
    if (blur_of[i]) {
      // A blur works on the half-size images, one axis per step.
      EncodedPass pass;
      pass.blur =
          std::make_unique<BlurStep>(device, gpu_.queue.get(), *blur_of[i], g.passes.front()->blur_axis,
                                     view(g.source), view(g.target), size_of(g.target));
      encoded_.push_back(std::move(pass));
    } else {
      encoded_.push_back(fragment_pass(g, *fragment_of[i], std::move(values_of[i])));
    }
  }
}

// The fused passes work out each frame value once per frame; one pass per effect, the
// reference, keeps every effect as its call works it out. So do OpenGL ES devices: the
// driver here works sin out differently in a compute shader than in a fragment shader,
// which would move bytes.
bool GpuRenderer::reads_frame_value(const GpuPass& g, Pass pass) const {
  return fusion_ == Fusion::Fused && gpu_.core && !g.adds_onto_target && pass->function->frame_value &&
         pass->record.make;
}

GpuRenderer::ValueSteps GpuRenderer::request_value_steps(const GpuPass& g, PipelineBatch& batch) {
  ValueSteps steps;
  for (Pass pass : g.passes) {
    steps.push_back(reads_frame_value(g, pass)
                        ? std::make_unique<FrameValueStep>(gpu_.device.get(), *pass->function,
                                                           uniforms_.at(pass).get(), batch)
                        : nullptr);
  }
  return steps;
}

// The program of a fragment pass: one compiled before, or one started in `batch`.
const RenderProgram& GpuRenderer::request_fragment_program(const GpuPass& g, PipelineBatch& batch) {
  const FrameInfo frame{width_, height_, frame_index_};
  std::vector<ComposedEffect> effects;
  for (Pass pass : g.passes) {
    const EffectFunction& function = g.adds_onto_target ? *pass->function->added : *pass->function;
    if (reads_frame_value(g, pass)) {
      effects.push_back({&function, std::string(function.frame_value->call), true});
    } else {
      effects.push_back({&function, function.call_with(pass_record(pass, params_, frame))});
    }
  }
  const Extent source = size_of(g.source);
  const bool output = g.target == Texture::Output;
  const WGPUTextureFormat format = output ? output_format() : WGPUTextureFormat_RGBA16Float;
  const PassTarget target = format == WGPUTextureFormat_RGBA16Uint ? PassTarget::Uint16 : PassTarget::Colour;
  return programs_.fragment(
      gpu_.device.get(), vertex_.get(),
      compose_shader(effects, {g.first_read, source.width, source.height, texel_reads_, pixels_}, target),
      format, g.adds_onto_target, batch);
}

// The objects a fragment pass binds, by the roles its composed shader gives them.
GpuRenderer::EncodedPass GpuRenderer::fragment_pass(const GpuPass& g, const RenderProgram& program,
                                                    ValueSteps values) {
  EncodedPass out;
  out.bind_group = make_bind_group(
      gpu_.device.get(), program.layout.get(), program.shader.bindings, [&](const Binding& b) {
        switch (b.role) {
          case BindingRole::Source:
            return g.source == Texture::Src ? BoundResource{nullptr, nullptr, frame_buffer_.get()}
                                            : BoundResource{view(g.source)};
          case BindingRole::SourceTexels: return BoundResource{view(g.source)};
          case BindingRole::Sampler: return BoundResource{nullptr, sampler_.get()};
          case BindingRole::Input: return BoundResource{view(g.inputs.at(b.effect).at(b.input))};
          case BindingRole::Record:
            return BoundResource{nullptr, nullptr, uniforms_.at(g.passes.at(b.effect)).get()};
          case BindingRole::FrameValue: return BoundResource{nullptr, nullptr, values.at(b.effect)->value()};
          case BindingRole::Target: break;
        }
        throw std::logic_error("a fragment pass binds no target");
      });
  out.pipeline = program.pipeline.get();
  out.target = view(g.target);
  out.adds = g.adds_onto_target;
  out.values = std::move(values);
  return out;
}

// A blur step's weights come from its effect's record.
BlurWeights GpuRenderer::blur_pass_weights(const GpuPass& g) const {
  const Pass pass = g.passes.front();
  return pass->blur_weights(pass_record(pass, params_, FrameInfo{width_, height_, frame_index_}));
}

Extent GpuRenderer::size_of(Texture t) const {
  const bool half = t == Texture::HalfA || t == Texture::HalfB || t == Texture::HalfC;
  return half ? Extent{half_size(width_), half_size(height_)} : Extent{width_, height_};
}

// The records that never change are written once, on the first frame (so the render
// constants are still parsed only when a frame needs them); later frames rewrite only
// the records that follow the frame counter.
void GpuRenderer::write_records(bool all) {
  WGPUQueue queue = gpu_.queue.get();
  const FrameInfo frame{width_, height_, frame_index_};
  for (const auto& [pass, buffer] : uniforms_) {
    if (!(all || pass->per_frame)) continue;
    const EffectRecord record = pass_record(pass, params_, frame);
    wgpuQueueWriteBuffer(queue, buffer.get(), 0, record.data(), record.size());
  }
}

template <typename Step>
void GpuRenderer::guarded(Step step) {
  gpu_.fault->check();
  try {
    step();
  } catch (const GpuError& e) {
    gpu_.fault->record(e.what());
    throw;
  }
}

void GpuRenderer::render_frame(const uint8_t* frame, const FrameWriter& write) {
  submit_frame(frame);
  finish_frame(write);
}

std::vector<uint8_t> GpuRenderer::render_frame(const uint8_t* frame) {
  std::vector<uint8_t> out;
  render_frame(frame, [&](const uint8_t* data, size_t size) { out.assign(data, data + size); });
  return out;
}

uint8_t* GpuRenderer::frame_input() {
  uint8_t* mapping = nullptr;
  guarded([&] { mapping = slots_[next_slot_].upload->mapping(); });
  return mapping;
}

void GpuRenderer::submit_frame(const uint8_t* frame) {
  guarded([&] { run_submit(frame); });
}

void GpuRenderer::wait_oldest() {
  if (in_flight_ == 0) throw std::logic_error("no frame in flight");
  guarded([&] { oldest_slot().readback->wait(); });
}

void GpuRenderer::finish_frame(const FrameWriter& write) {
  if (in_flight_ == 0) throw std::logic_error("no frame in flight");
  // Whatever the device reported by the time the frame is done decides whether it
  // goes out.
  guarded([&] {
    FrameReadback& readback = *oldest_slot().readback;
    readback.wait();
    gpu_.fault->check();
    readback.write(write);
  });
  --in_flight_;
}

void GpuRenderer::run_submit(const uint8_t* frame) {
  if (in_flight_ == kFramesInFlight) throw std::logic_error("no free frame slot: finish a frame first");
  ++frame_index_;  // wraps modulo 2^32; the first frame renders with 1
  WGPUDevice device = gpu_.device.get();
  WGPUQueue queue = gpu_.queue.get();
  if (!records_written_) create_passes();
  write_records(!records_written_);
  records_written_ = true;

  Slot& slot = slots_[next_slot_];
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device, nullptr));
  slot.upload->record(encoder.get(), frame, frame_buffer_.get());
  for (const EncodedPass& pass : encoded_) {
    for (const auto& value : pass.values) {
      if (value) value->record(encoder.get());
    }
    if (pass.blur) {
      pass.blur->record(encoder.get());
    } else {
      run_pass(encoder.get(), pass.pipeline, pass.bind_group.get(), pass.target, pass.adds);
    }
  }
  slot.readback->record(encoder.get(), texture(Texture::Output));
  gpu::CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  WGPUCommandBuffer submitted = commands.get();
  wgpuQueueSubmit(queue, 1, &submitted);
  // Both mappings are asked for now, before a later submit, so that each completes as
  // soon as this frame is done.
  slot.readback->request_map();
  slot.upload->request_map();
  next_slot_ = (next_slot_ + 1) % kFramesInFlight;
  ++in_flight_;
  if (!slots_[next_slot_].upload) make_slot(slots_[next_slot_]);
}

}  // namespace vesko
