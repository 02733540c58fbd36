/*
 * Builds and drives the filter in process. create parses the init message, checks frame size and
 * LUT, brings up the GPU renderer and only then fills the filter's fields. The change methods
 * check the new input fully before touching the renderer, so a rejected change leaves the filter
 * as it was. The frame methods forward to the renderer.
 */
#include "library/frame_filter.h"

#include <optional>
#include <vector>

#include "json/reader.h"
#include "params/init_message.h"
#include "renderer/gpu_renderer.h"

namespace vesko {

std::variant<std::unique_ptr<FrameFilter>, std::string> FrameFilter::create(std::string_view init_text) {
  std::string error;
  std::optional<InitMessage> message = parse_init_message(init_text, error);
  if (!message) return "Failed to parse init JSON: " + error;

  // The LUT pointer refers into `message`, which outlives every use here; it is null when the
  // message has no LUT.
  const LutInput lut(message->lut ? &*message->lut : nullptr, message->lut_size);
  // Checked before the GPU is touched, so a bad size or LUT never reaches device creation.
  if (auto problem = check_renderer_inputs(message->width, message->height, lut)) return *problem;

  auto created =
      GpuRenderer::create(message->width, message->height, message->params, lut, message->pixel_format);
  if (auto* failure = std::get_if<std::string>(&created)) return "GPU init failed: " + *failure;

  // Plain new, because make_unique cannot reach the private constructor.
  std::unique_ptr<FrameFilter> filter(new FrameFilter());
  filter->renderer_ = std::get<std::unique_ptr<GpuRenderer>>(std::move(created));
  filter->width_ = message->width;
  filter->height_ = message->height;
  filter->pixel_format_ = message->pixel_format;
  filter->first_frame_ = message->first_frame;
  return filter;
}

FrameFilter::~FrameFilter() = default;

std::optional<std::string> FrameFilter::change_settings(std::string_view init_text) {
  std::string error;
  std::optional<InitMessage> message = parse_init_message(init_text, error);
  if (!message) return "Failed to parse init JSON: " + error;
  // Size and pixel format are fixed when create makes the GPU renderer, so a change to either is
  // refused here.
  if (message->width != width_ || message->height != height_) {
    return "the frame size must stay " + std::to_string(width_) + "x" + std::to_string(height_) + ", not " +
           std::to_string(message->width) + "x" + std::to_string(message->height);
  }
  if (message->pixel_format != pixel_format_) {
    return "the pixel format must stay " + std::string(pixel_format_info(pixel_format_).name) + ", not " +
           std::string(pixel_format_info(message->pixel_format).name);
  }
  const LutInput lut(message->lut ? &*message->lut : nullptr, message->lut_size);
  if (auto problem = check_renderer_inputs(message->width, message->height, lut)) return problem;
  // Runs only after every check has passed; first_frame_ is set next, so both change together.
  renderer_->change_settings(message->params, lut);
  first_frame_ = message->first_frame;
  return std::nullopt;
}

std::optional<std::string> FrameFilter::change_params(std::string_view params_text) {
  json::Value params;
  std::string error;
  // parse takes the whole text as one document, so anything after the value is an error.
  if (!json::parse(params_text, params, error)) return "Failed to parse settings JSON: " + error;
  if (!params.is_object()) {
    return "Failed to parse settings JSON: invalid type: " + json::describe(params) + ", expected a map";
  }
  // The object is moved out of `params`, which is not used again.
  renderer_->change_params(Params(std::move(params.as_object())));
  return std::nullopt;
}

uint8_t* FrameFilter::frame_input() { return renderer_->frame_input(); }

void FrameFilter::render(const uint8_t* input, uint32_t frame, const FrameWriter& write) {
  submit(input, frame);
  finish(write);
}

void FrameFilter::submit(const uint8_t* input, uint32_t frame) {
  // The counter is set before the frame is handed over, so this frame's grain and shake follow
  // `frame`.
  renderer_->seek(frame);
  renderer_->submit_frame(input);
}

void FrameFilter::finish(const FrameWriter& write) { renderer_->finish_frame(write); }

void FrameFilter::wait_oldest() { renderer_->wait_oldest(); }

size_t FrameFilter::frames_in_flight() const { return renderer_->frames_in_flight(); }

}  // namespace vesko
