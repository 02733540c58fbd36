#pragma once
// GpuRenderer owns every GPU object of the process and turns one input frame into
// one output frame through the chain of full-screen passes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "params/params.h"
#include "renderer/frame_plan.h"
#include "renderer/gpu_device.h"

namespace vesko {

inline constexpr uint32_t kMaxFrameSide = 8192;  // the 2D texture limit the device is asked for
inline constexpr uint32_t kLutSize = 33;
inline constexpr size_t kLutTexels = kLutSize * kLutSize * kLutSize;

// Rejects, before any GPU work, a frame size or a LUT that the device would refuse:
// the one-line message to report, or nothing when the inputs are fine.
std::optional<std::string> check_renderer_inputs(uint32_t width, uint32_t height,
                                                 const std::vector<float>* lut);

// The LUT as the texel bytes of the 33x33x33 rgba16float texture: the first 35937
// complete (r, g, b) triples as half floats with alpha 1.0. Needs that many triples.
std::vector<uint16_t> lut_texels(const std::vector<float>& lut);

class GpuRenderer {
 public:
  // Brings up the device and creates every resource. The error text is one of the
  // device bring-up failures; the inputs must have passed check_renderer_inputs. The
  // frame counter starts at `frame_index`, so the first frame renders with one more.
  static std::variant<std::unique_ptr<GpuRenderer>, std::string> create(
      uint32_t width, uint32_t height, const Params& params, const std::vector<float>* lut,
      uint32_t frame_index = 0);

  // Processes one frame of width x height x 4 bytes and returns the result, same layout.
  std::vector<uint8_t> render_frame(const uint8_t* frame);

  const std::vector<Pass>& plan() const { return plan_; }
  uint32_t frame_index() const { return frame_index_; }
  WGPUBackendType backend() const { return gpu_.backend; }

  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;

 private:
  GpuRenderer() = default;
  struct PassSetup;
  PassSetup setup_for(Pass pass, WGPUTexture current, WGPUTexture other) const;
  void record_pass(WGPUCommandEncoder encoder, Pass pass, WGPUTexture& current);

  GpuDevice gpu_;
  Params params_;
  gpu::Texture src_texture_, work_a_, work_b_, half_a_, half_b_, half_c_, output_texture_;
  gpu::BindGroupLayout standard_layout_, blend_layout_, combine_layout_, lut_layout_;
  gpu::Sampler sampler_;
  gpu::RenderPipeline lut_pipeline_;
  gpu::Texture lut_texture_;
  gpu::RenderPipeline grade_pipeline_, threshold_pipeline_, blur_pipeline_, scatter_pipeline_,
      combine_pipeline_, blend_pipeline_, aberration_pipeline_, grain_pipeline_, vignette_pipeline_,
      split_tone_pipeline_, color_wheels_pipeline_, shake_pipeline_, colorspace_pipeline_,
      output_pipeline_;
  gpu::Buffer grade_uniform_, threshold_uniform_, downsample_uniform_, scatter_h_uniform_,
      scatter_v_uniform_, combine_uniform_, aberration_uniform_, grain_uniform_, vignette_uniform_,
      split_tone_uniform_, color_wheels_uniform_, shake_uniform_, bloom_blur_h_uniform_,
      bloom_blur_v_uniform_, blend_uniform_, to_linear_uniform_, to_srgb_uniform_, output_uniform_;
  gpu::Buffer staging_buffer_;
  uint32_t width_ = 0, height_ = 0, padded_row_ = 0;
  uint32_t frame_index_ = 0;
  std::vector<Pass> plan_;
};

}  // namespace vesko
