#pragma once
// The filter in process: an init message in, filtered frames out. vesko-gpu's frame
// loop and the C interface (include/vesko.h) both stand on it. Nothing here prints or
// exits: failures come back as the texts vesko-gpu prints, or as GpuError.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "params/pixel_format.h"
#include "renderer/transfer.h"

namespace vesko {

class GpuRenderer;

class FrameFilter {
 public:
  // Parses and checks the init text (JSON, as vesko-gpu's argument holds it) and brings
  // up the GPU. The error is the line vesko-gpu reports with status 1: "Failed to parse
  // init JSON: ...", an invalid frame size or LUT, or "GPU init failed: ...". An error
  // the device reports while the resources are made throws GpuError.
  static std::variant<std::unique_ptr<FrameFilter>, std::string> create(std::string_view init_text);
  ~FrameFilter();

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // The layout of the frames in and out: the init message's "pixel-format", or RGBA8.
  PixelFormat pixel_format() const { return pixel_format_; }
  size_t frame_bytes() const { return size_t{width_} * height_ * bytes_per_pixel(pixel_format_); }
  // The counter of the first frame of a run: the init message's "first-frame", or 1.
  uint32_t first_frame() const { return first_frame_; }

  // Takes the settings, LUT and "first-frame" of another init message for frames of
  // the same size and pixel format, keeping the GPU device and the programs still in
  // use. The error is create's, or a message that the size or the format must stay; the
  // filter is then unchanged.
  std::optional<std::string> change_settings(std::string_view init_text);
  // Takes other settings alone (the JSON object an init message holds as "params"),
  // keeping the frame size, the LUT and "first-frame": a change that does not read the
  // LUT again. The error is "Failed to parse settings JSON: ..."; the filter is then
  // unchanged.
  std::optional<std::string> change_params(std::string_view params_text);

  // Filters one frame with the frame counter `frame` (grain and shake follow it) and
  // hands the result to `write`; no frame may be in flight. Throws GpuError on a GPU
  // failure, before writing.
  void render(const uint8_t* input, uint32_t frame, const FrameWriter& write);

  // The same in two halves, so that a frame can be read in and submitted while the one
  // before renders: submit() starts a frame and returns at once, finish() waits for the
  // oldest frame in flight and hands it to `write`. Frames finish in the order they were
  // submitted; at most two are in flight. Both throw GpuError on a GPU failure, before
  // writing.
  void submit(const uint8_t* input, uint32_t frame);
  void finish(const FrameWriter& write);
  // Waits until the GPU is done with the oldest frame in flight, without writing it.
  void wait_oldest();
  size_t frames_in_flight() const;
  // Where the next input frame may be put to save a copy: pass it to submit or render.
  // Waits while the GPU still copies the frame that was there before.
  uint8_t* frame_input();

  FrameFilter(const FrameFilter&) = delete;
  FrameFilter& operator=(const FrameFilter&) = delete;

 private:
  FrameFilter() = default;
  std::unique_ptr<GpuRenderer> renderer_;
  uint32_t width_ = 0, height_ = 0, first_frame_ = 1;
  PixelFormat pixel_format_ = PixelFormat::Rgba;
};

}  // namespace vesko
