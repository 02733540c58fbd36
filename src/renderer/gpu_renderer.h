#pragma once
// GpuRenderer owns every GPU object of the process and turns one input frame into
// one output frame through the chain of full-screen passes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "params/init_message.h"
#include "params/params.h"
#include "params/pixel_format.h"
#include "passes/blur_step.h"
#include "passes/frame_value_step.h"
#include "passes/pipeline_batch.h"
#include "renderer/frame_plan.h"
#include "renderer/gpu_device.h"
#include "renderer/gpu_plan.h"
#include "renderer/program_cache.h"
#include "renderer/transfer.h"

namespace vesko {

inline constexpr uint32_t kMaxFrameSide = 8192;  // the 2D texture limit the device is asked for
inline constexpr uint32_t kLutSize = kDefaultLutSize;
inline constexpr size_t kLutTexels = kLutSize * kLutSize * kLutSize;

// The 3D LUT handed to the renderer: the init message's list, read as the RGB triples
// of a `size` x `size` x `size` lattice, red fastest; no list, no table.
struct LutInput {
  LutInput(const std::vector<float>* list, uint32_t points = kLutSize) : values(list), size(points) {}
  const std::vector<float>* values;
  uint32_t size;
  size_t texels() const { return size_t{size} * size * size; }
};

// Rejects, before any GPU work, a frame size or a LUT that the device would refuse:
// the one-line message to report, or nothing when the inputs are fine.
std::optional<std::string> check_renderer_inputs(uint32_t width, uint32_t height, LutInput lut);

// The LUT as the texel bytes of its size^3 rgba16float texture: the first size^3
// complete (r, g, b) triples as half floats with alpha 1.0. Needs that many triples.
std::vector<uint16_t> lut_texels(const std::vector<float>& lut, uint32_t size = kLutSize);

// How 16-bit frames leave the GPU: through an rgba16unorm output image where the device
// has the format, or through an rgba16uint image that the output pass writes as
// round(clamp(c, 0, 1) * 65535). Both give the same frames byte for byte; the second is
// the way on devices without the format.
enum class DeepOutput { Unorm16, Uint16 };

class GpuRenderer {
 public:
  // Brings up the device and creates the textures, record buffers and transfer buffers;
  // the passes are built on the first frame, once the records are known. The error text
  // is one of the device bring-up failures (an error the device reports while the
  // resources are made throws GpuError); the inputs must have passed
  // check_renderer_inputs. The
  // frame counter starts at `frame_index`, so the first frame renders with one more.
  // `fusion` chooses how the chain maps onto GPU passes; both give the same frames
  // within rounding, and the one-pass-each form is kept as the reference for tests.
  // `texel_reads` Storage reads single texels through storage views where the device
  // allows it (at the core feature level); both ways give the same frames byte for byte.
  // Frames come and go in the layout of `pixels`; a frame larger than the device's
  // largest buffer is refused like a bring-up failure. `deep_output` Unorm16 is taken
  // where the device allows it.
  static std::variant<std::unique_ptr<GpuRenderer>, std::string> create(
      uint32_t width, uint32_t height, const Params& params, LutInput lut,
      PixelFormat pixels = PixelFormat::Rgba, uint32_t frame_index = 0, Fusion fusion = Fusion::Fused,
      TexelReads texel_reads = TexelReads::Storage, DeepOutput deep_output = DeepOutput::Unorm16);

  // Gives the renderer other settings and another LUT (or none) for frames of the same
  // size. The device, the frame buffers and every compiled program the new chain still
  // uses are kept, so a change of values alone, such as a slider moving, compiles
  // nothing; the passes are built again on the next frame. The inputs must have passed
  // check_renderer_inputs, and no frame may be in flight.
  void change_settings(const Params& params, LutInput lut);
  // The same for the settings alone: the LUT stays as it is.
  void change_params(const Params& params);

  // Processes one frame of frame_bytes() bytes and hands the result, same layout, to
  // `write` before returning; no frame may be in flight. A GPU failure
  // throws GpuError before anything is written, and again on every later frame.
  void render_frame(const uint8_t* frame, const FrameWriter& write);
  // The same, returning a copy of the result.
  std::vector<uint8_t> render_frame(const uint8_t* frame);

  // Frames in flight: a frame is submitted, and while the GPU renders it the caller
  // may read the next one in and submit it too, then finish the first. Up to
  // kFramesInFlight frames are submitted and not yet finished; they finish in order.
  static constexpr size_t kFramesInFlight = 2;
  // Records and submits one frame and returns at once; fewer than kFramesInFlight
  // frames may be in flight.
  void submit_frame(const uint8_t* frame);
  // Waits until the GPU is done with the oldest frame in flight.
  void wait_oldest();
  // Waits for the oldest frame in flight and hands it to `write` before returning.
  void finish_frame(const FrameWriter& write);
  size_t frames_in_flight() const { return in_flight_; }
  // Where the next frame to submit may be read in directly, saving the copy: pass this
  // pointer to submit_frame. Waits while the GPU still copies the frame that was
  // there before.
  uint8_t* frame_input();

  // Sets the frame counter so that the next frame renders with `next_frame`.
  void seek(uint32_t next_frame) { frame_index_ = next_frame - 1u; }

  // The size of a frame: width x height pixels of the pixel format.
  uint64_t frame_bytes() const { return uint64_t{width_} * height_ * bytes_per_pixel(pixels_); }

  const std::vector<Pass>& plan() const { return plan_; }
  const std::vector<GpuPass>& gpu_passes() const { return gpu_passes_; }
  uint32_t frame_index() const { return frame_index_; }

  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;

 private:
  GpuRenderer() = default;
  // Runs `step`; a GpuError it throws is kept as the device's fault, since a frame left
  // half-done leaves the buffers in unknown states.
  template <typename Step>
  void guarded(Step step);
  void run_submit(const uint8_t* frame);
  struct EncodedPass;
  void create_textures();
  // What both changes share: the new settings' plan, records and passes, for a chain
  // with or without a LUT.
  void replan(const Params& params, bool has_lut);
  void create_lut(LutInput lut);
  void create_uniforms();
  void create_passes();
  // The frame value steps of a pass's effects, by their place in it (null for none).
  using ValueSteps = std::vector<std::unique_ptr<FrameValueStep>>;
  bool reads_frame_value(const GpuPass& g, Pass pass) const;
  ValueSteps request_value_steps(const GpuPass& g, PipelineBatch& batch);
  const RenderProgram& request_fragment_program(const GpuPass& g, PipelineBatch& batch);
  EncodedPass fragment_pass(const GpuPass& g, const RenderProgram& program, ValueSteps values);
  BlurWeights blur_pass_weights(const GpuPass& g) const;
  Extent size_of(Texture t) const;  // of the full-size or half-size images
  struct Slot;
  void make_slot(Slot& slot);
  void write_records(bool all);
  // The output image's format, whose texels are the bytes of the frame that goes out.
  WGPUTextureFormat output_format() const;
  WGPUTexture texture(Texture t) const { return textures_[static_cast<size_t>(t)].get(); }
  WGPUTextureView view(Texture t) const { return views_[static_cast<size_t>(t)].get(); }

  // What one GPU pass binds and renders into, made once, on the first frame: the chain
  // never changes. A blur runs as a compute step, every other pass as a fragment pass.
  struct EncodedPass {
    WGPURenderPipeline pipeline = nullptr;  // owned by programs_
    gpu::BindGroup bind_group;
    WGPUTextureView target = nullptr;  // owned by views_
    bool adds = false;                 // blends onto the target (GpuPass::adds_onto_target)
    std::unique_ptr<BlurStep> blur;
    // The frame values the pass reads, recorded before it.
    ValueSteps values;
  };

  GpuDevice gpu_;
  Params params_;
  static constexpr size_t kTextureCount = static_cast<size_t>(Texture::Output) + 1;
  gpu::Texture textures_[kTextureCount];
  gpu::TextureView views_[kTextureCount];
  gpu::Sampler sampler_;
  gpu::ShaderModule vertex_;
  std::map<Pass, gpu::Buffer> uniforms_;  // one per logical pass that has a record
  ProgramCache programs_;                 // before encoded_: its passes use the programs
  std::vector<EncodedPass> encoded_;
  // The frame's way in and out, one of each per frame in flight; the first pass reads
  // every frame from the one storage buffer `frame_buffer_`, written by each frame's
  // upload in queue order.
  struct Slot {
    std::unique_ptr<FrameUpload> upload;
    std::unique_ptr<FrameReadback> readback;
  };
  gpu::Buffer frame_buffer_;
  Slot slots_[kFramesInFlight];
  size_t next_slot_ = 0;  // the slot of the next frame submitted
  size_t in_flight_ = 0;
  Slot& oldest_slot() { return slots_[(next_slot_ + kFramesInFlight - in_flight_) % kFramesInFlight]; }
  uint32_t width_ = 0, height_ = 0;
  PixelFormat pixels_ = PixelFormat::Rgba;
  DeepOutput deep_output_ = DeepOutput::Uint16;
  uint32_t frame_index_ = 0;
  Fusion fusion_ = Fusion::Fused;
  TexelReads texel_reads_ = TexelReads::Sampled;
  bool records_written_ = false;
  std::vector<Pass> plan_;
  std::vector<GpuPass> gpu_passes_;
};

}  // namespace vesko
