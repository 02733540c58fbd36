/*
 * The rig runs one effect function or one blur step on a single GPU device that every caller
 * shares, and returns what it drew. ShaderRig::instance brings up the device, sampler and vertex
 * module once. run composes a one-function shader, uploads the sources and an optional 3D LUT, and
 * hands them to draw. draw builds the pipeline, binds each binding by its role, renders into a
 * fresh target and reads it back through submit_and_read. blur instead records one compute
 * BlurStep into a half-float storage texture, and run_bytes covers 8-bit sources, from an effect
 * function or from raw fragment source.
 */
#include "gpu/shader_rig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "passes/blur_step.h"
#include "passes/compose.h"
#include "passes/passes.h"
#include "renderer/gpu_renderer.h"
#include "renderer/half_float.h"
#include "support/half_to_float.h"
#include "renderer/transfer.h"

namespace vesko::testing {

// Calls fill once per texel and channel and stores the result row-major at four floats per texel;
// in a 4-wide image, channel 3 of texel (2, 1) lands at (1 * 4 + 2) * 4 + 3 = 27.
FloatImage make_image(uint32_t width, uint32_t height, float (*fill)(uint32_t, uint32_t, int)) {
  FloatImage img{width, height, std::vector<float>(size_t(width) * height * 4)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) img.rgba[(size_t(y) * width + x) * 4 + c] = fill(x, y, c);
  return img;
}

// A function-local static, so the device is brought up on the first call and reused by every later
// one; if the constructor throws, the next call tries again.
ShaderRig& ShaderRig::instance() {
  static ShaderRig rig;
  return rig;
}

// bring_up_device yields either a device or an error string; the string is rethrown, so no rig
// exists without a device.
ShaderRig::ShaderRig() {
  auto result = bring_up_device();
  if (auto* error = std::get_if<std::string>(&result)) throw std::runtime_error(*error);
  gpu_ = std::get<GpuDevice>(std::move(result));
  sampler_ = create_sampler(device());
  vertex_ = create_vertex_module(device());
}

// The texture matches the image's size and the source's format, and is only copied into and
// sampled.
gpu::Texture ShaderRig::upload(const Source& source) {
  const FloatImage& img = *source.image;
  gpu::Texture texture =
      create_texture(device(), {nullptr, img.width, img.height, 1, WGPUTextureDimension_2D, source.format,
                                WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
  // For rgba8, each value is clamped to [0, 1], scaled by 255 and rounded: 0.5 gives 128, -0.2
  // gives 0 and 1.3 gives 255.
  if (source.format == WGPUTextureFormat_RGBA8Unorm) {
    std::vector<uint8_t> bytes(img.rgba.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(std::lround(std::fmin(std::fmax(img.rgba[i], 0.f), 1.f) * 255));
    }
    upload_texture(gpu_.queue.get(), texture.get(), bytes.data(), img.width * 4, img.width, img.height);
  } else {
    // Any other format gets half floats, four per texel, so a row is width * 8 bytes.
    std::vector<uint16_t> halves(img.rgba.size());
    std::transform(img.rgba.begin(), img.rgba.end(), halves.begin(), float_to_half);
    upload_texture(gpu_.queue.get(), texture.get(), halves.data(), img.width * 8, img.width, img.height);
  }
  return texture;
}

namespace {

// Copies the record's bytes for the uniform buffer; an empty record gives an empty vector, and
// draw then creates no buffer.
std::vector<uint8_t> record_bytes(const EffectRecord& record) {
  const auto* p = static_cast<const uint8_t*>(record.data());
  return std::vector<uint8_t>(p, p + record.size());
}

// Copies `target` back through the renderer's readback once the encoded work has run.
std::vector<uint8_t> submit_and_read(const GpuDevice& gpu, gpu::CommandEncoder encoder, WGPUTexture target,
                                     uint32_t width, uint32_t height, uint32_t bytes_per_pixel) {
  // The readback's copy is recorded into the same encoder before it is finished, so a single
  // submit both runs the work and copies the target; the mapped bytes are copied out inside
  // write's callback.
  FrameReadback readback(gpu.instance.get(), gpu.device.get(), width, height, bytes_per_pixel);
  readback.record(encoder.get(), target);
  gpu::CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  WGPUCommandBuffer submitted = commands.get();
  wgpuQueueSubmit(gpu.queue.get(), 1, &submitted);
  readback.request_map();
  std::vector<uint8_t> out;
  readback.write([&](const uint8_t* data, size_t size) { out.assign(data, data + size); });
  return out;
}

}  // namespace

// The target has the source's size and is rgba16float, so the readback is 8 bytes per texel; those
// bytes are copied into halves and widened to floats.
FloatImage ShaderRig::blur(const BlurWeights& weights, Axis axis, const Source& source) {
  const uint32_t width = source.image->width, height = source.image->height;
  gpu::Texture input = upload(source);
  gpu::Texture target = create_texture(
      device(), {nullptr, width, height, 1, WGPUTextureDimension_2D, WGPUTextureFormat_RGBA16Float,
                 WGPUTextureUsage_StorageBinding | WGPUTextureUsage_CopySrc});
  gpu::TextureView source_view = create_view(input.get()), target_view = create_view(target.get());
  ComputeProgram program;
  {
    // The batch is waited on inside its own scope, so the program is compiled before BlurStep is
    // built from it.
    PipelineBatch batch(gpu_.instance.get());
    request_program(batch, &program, device(), blur_step_shader(weights, TexelReads::Sampled), "blur");
    batch.wait();
  }
  const BlurStep step(device(), gpu_.queue.get(), program, axis, source_view.get(), target_view.get(),
                      {width, height});
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  step.record(encoder.get());
  const std::vector<uint8_t> data = submit_and_read(gpu_, std::move(encoder), target.get(), width, height, 8);
  std::vector<uint16_t> halves(size_t(width) * height * 4);
  std::memcpy(halves.data(), data.data(), data.size());
  FloatImage out{width, height, std::vector<float>(halves.size())};
  std::transform(halves.begin(), halves.end(), out.rgba.begin(), half_to_float);
  return out;
}

// Returns the target's raw bytes at bytes_per_pixel per texel; the caller decodes them for
// target_format.
std::vector<uint8_t> ShaderRig::draw(Shader shader, const std::vector<WGPUTexture>& sources, WGPUTexture lut,
                                     const std::vector<uint8_t>& record, uint32_t width, uint32_t height,
                                     WGPUTextureFormat target_format, uint32_t bytes_per_pixel) {
  WGPUDevice dev = device();
  WGPUQueue queue = gpu_.queue.get();
  RenderProgram program;
  {
    PipelineBatch batch(gpu_.instance.get());
    // The pipeline pairs the rig's shared vertex module with this shader and is compiled before
    // anything is bound.
    request_program(batch, &program, dev, vertex_.get(), std::move(shader), target_format);
    batch.wait();
  }

  gpu::Buffer uniform;
  // With no record, no uniform buffer exists, and a Record binding receives a null buffer handle.
  if (!record.empty()) {
    uniform = create_buffer(dev, nullptr, record.size(), WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, uniform.get(), 0, record.data(), record.size());
  }
  // The pass's source is the first texture, its further textures the others (or the
  // LUT); the rig's sources are textures read through their sampled views.
  std::vector<gpu::TextureView> views;
  for (WGPUTexture t : sources) views.push_back(create_view(t));
  // The LUT view follows the sources, so it takes the index after the last further texture; Input
  // bindings index from 1 because view 0 is the pass's source.
  if (lut) views.push_back(create_view(lut, /*volume=*/true));
  gpu::BindGroup bind_group =
      make_bind_group(dev, program.layout.get(), program.shader.bindings, [&](const Binding& b) {
        switch (b.role) {
          case BindingRole::Source: return BoundResource{views.at(0).get()};
          case BindingRole::Sampler: return BoundResource{nullptr, sampler_.get()};
          case BindingRole::Input: return BoundResource{views.at(1 + static_cast<size_t>(b.input)).get()};
          case BindingRole::Record: return BoundResource{nullptr, nullptr, uniform.get()};
          // Every other role throws, since the rig creates no view or value for it.
          default: throw std::logic_error("the rig binds no texel view, frame value or target");
        }
      });

  gpu::Texture target =
      create_texture(dev, {nullptr, width, height, 1, WGPUTextureDimension_2D, target_format,
                           WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  gpu::TextureView target_view = create_view(target.get());

  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(dev, nullptr));
  run_pass(encoder.get(), program.pipeline.get(), bind_group.get(), target_view.get());
  return submit_and_read(gpu_, std::move(encoder), target.get(), width, height, bytes_per_pixel);
}

// `textures` owns the uploads for the whole call, while `raw` holds only the handles that draw
// binds.
FloatImage ShaderRig::run(const EffectFunction& function, const std::vector<Source>& sources,
                          const EffectRecord& record, uint32_t width, uint32_t height,
                          WGPUTextureFormat target_format, const std::vector<float>* lut_rgb) {
  std::vector<gpu::Texture> textures;
  std::vector<WGPUTexture> raw;
  for (const Source& s : sources) {
    textures.push_back(upload(s));
    raw.push_back(textures.back().get());
  }
  gpu::Texture lut;
  if (lut_rgb) {
    std::vector<uint16_t> texels = lut_texels(*lut_rgb);
    // The LUT is a kLutSize cube of half-float texels, with rows of kLutSize * 8 bytes.
    lut = create_texture(device(), {nullptr, kLutSize, kLutSize, kLutSize, WGPUTextureDimension_3D,
                                    WGPUTextureFormat_RGBA16Float,
                                    WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
    upload_texture(gpu_.queue.get(), lut.get(), texels.data(), kLutSize * 8, kLutSize, kLutSize, kLutSize);
  }

  const FloatImage& first = *sources.at(0).image;
  // A source of the target's size is read texel for texel; any other size is read filtered, for
  // example a 4 x 3 source under an 8 x 6 target.
  const bool same_size = first.width == width && first.height == height;
  const bool bytes = target_format == WGPUTextureFormat_RGBA8Unorm;
  Shader shader =
      compose_shader({{&function, function.call_with(record)}},
                     {same_size ? FirstRead::SameTexel : FirstRead::Filtered, first.width, first.height});
  const std::vector<uint8_t> data = draw(std::move(shader), raw, lut.get(), record_bytes(record), width,
                                         height, target_format, bytes ? 4 : 16);
  FloatImage out{width, height, std::vector<float>(size_t(width) * height * 4)};
  if (bytes) {
    // rgba8 bytes are scaled back to [0, 1]: 255 becomes 1.0 and 128 becomes about 0.502.
    for (size_t i = 0; i < out.rgba.size(); ++i) out.rgba[i] = float(data[i]) / 255.0f;
  } else {
    std::memcpy(out.rgba.data(), data.data(), data.size());
  }
  return out;
}

namespace {

gpu::Texture upload_bytes(WGPUDevice device, WGPUQueue queue, const std::vector<uint8_t>& rgba,
                          uint32_t width, uint32_t height) {
  gpu::Texture source = create_texture(
      device, {nullptr, width, height, 1, WGPUTextureDimension_2D, WGPUTextureFormat_RGBA8Unorm,
               WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
  upload_texture(queue, source.get(), rgba.data(), width * 4, width, height);
  return source;
}

}  // namespace

std::vector<uint8_t> ShaderRig::run_bytes(const EffectFunction& function, const std::vector<uint8_t>& rgba,
                                          uint32_t width, uint32_t height, const EffectRecord& record) {
  // The byte source always matches the target's size, so it is read texel for texel, and the
  // target is rgba8 as well.
  gpu::Texture source = upload_bytes(device(), gpu_.queue.get(), rgba, width, height);
  return draw(
      compose_shader({{&function, function.call_with(record)}}, {FirstRead::SameTexel, width, height}),
      {source.get()}, nullptr, record_bytes(record), width, height, WGPUTextureFormat_RGBA8Unorm, 4);
}

// The fragment's shader declares only a source texture and a sampler, so draw gets an empty record
// and creates no uniform buffer.
std::vector<uint8_t> ShaderRig::run_bytes(std::string_view fragment, const std::vector<uint8_t>& rgba,
                                          uint32_t width, uint32_t height) {
  gpu::Texture source = upload_bytes(device(), gpu_.queue.get(), rgba, width, height);
  Shader shader{
      std::string(fragment),
      {{BindingKind::Texture2d, BindingRole::Source}, {BindingKind::Sampler, BindingRole::Sampler}}};
  return draw(std::move(shader), {source.get()}, nullptr, {}, width, height, WGPUTextureFormat_RGBA8Unorm, 4);
}

}  // namespace vesko::testing
