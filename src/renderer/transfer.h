#pragma once
// The host transfers: a frame's upload into the storage buffer the first pass reads,
// a texture's upload (the LUT), and the readback of a texture through a mappable
// staging buffer with 256-byte rows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "webgpu/handles.h"

namespace vesko {

// `row_bytes` rounded up to the 256-byte row pitch texture-to-buffer copies need.
uint32_t padded_row_bytes(uint32_t row_bytes);

// One queue write of tightly packed rows (`row_bytes` each) into mip 0 of `texture`.
void upload_texture(WGPUQueue queue, WGPUTexture texture, const void* data, uint32_t row_bytes,
                    uint32_t width, uint32_t height, uint32_t depth = 1);

// Receives one finished frame: packed rows, valid only during the call.
using FrameWriter = std::function<void(const uint8_t* data, size_t size)>;

// A buffer mapping asked for right after a submit and waited for later, so that the
// caller can do other work while the GPU finishes. The callback's answer is kept here
// until the wait, so the object stays where it is while a mapping is pending, and its
// destruction waits for one still pending (the buffer and instance must still be there).
class PendingMap {
 public:
  PendingMap() = default;
  ~PendingMap();
  PendingMap(const PendingMap&) = delete;
  PendingMap& operator=(const PendingMap&) = delete;

  // Asks for `buffer` to be mapped in `mode` once the submitted work that uses it is done.
  void request(WGPUInstance instance, WGPUBuffer buffer, WGPUMapMode mode, size_t size);
  // Waits until the mapping asked for is complete, if one is pending; a failed mapping
  // throws GpuError.
  void wait();

 private:
  WGPUInstance instance_ = nullptr;
  WGPUFuture future_{};
  bool pending_ = false;
  WGPUMapMode mode_ = WGPUMapMode_Read;
  WGPUMapAsyncStatus status_ = WGPUMapAsyncStatus_Error;
  std::string message_;
};

// The frame's way in: a buffer of the renderer's own, mapped while the frame is put into
// it, whose bytes are copied into the storage buffer of packed texels (RGBA8, or 16 bits
// a channel) that the first pass reads. A queue write of a whole frame would have the library allocate,
// clear and free a staging buffer of that size every frame; a texture would cost a
// texel copy and texel loads.
class FrameUpload {
 public:
  // For frames of `frame_bytes` bytes; mapped from the start.
  FrameUpload(WGPUInstance instance, WGPUDevice device, uint64_t frame_bytes);
  FrameUpload(const FrameUpload&) = delete;
  FrameUpload& operator=(const FrameUpload&) = delete;

  // Where the next frame's bytes can be put directly. Waits while the copy of the
  // frame before is still to run; a failed mapping throws GpuError.
  uint8_t* mapping();
  // Copies the frame into the mapping (unless it is there already), unmaps, and records
  // the copy into `destination`.
  void record(WGPUCommandEncoder encoder, const uint8_t* frame, WGPUBuffer destination);
  // After the submit: asks for the mapping again, for a later frame.
  void request_map() { remap_.request(instance_, buffer_.get(), WGPUMapMode_Write, size_); }

 private:
  WGPUInstance instance_;
  gpu::Buffer buffer_;
  uint64_t size_;
  uint8_t* mapped_ = nullptr;
  PendingMap remap_;
};

// The frame's way out: a mappable buffer with 256-byte rows that the output texture, of
// `texel_bytes` bytes a texel (4: RGBA8; 8: 16 bits a channel), is copied into.
class FrameReadback {
 public:
  FrameReadback(WGPUInstance instance, WGPUDevice device, uint32_t width, uint32_t height,
                uint32_t texel_bytes = 4);
  FrameReadback(const FrameReadback&) = delete;
  FrameReadback& operator=(const FrameReadback&) = delete;

  // Records the copy of `texture`, the frame's output.
  void record(WGPUCommandEncoder encoder, WGPUTexture texture);
  // After the submit: asks for the mapping, which completes when the frame is done.
  void request_map();
  // Waits until the frame is done; a failed mapping throws GpuError.
  void wait() { map_.wait(); }
  // Waits, hands the frame's packed rows to `write` and unmaps.
  void write(const FrameWriter& write);

 private:
  WGPUInstance instance_;
  uint32_t width_, height_, row_, padded_row_;
  gpu::Buffer staging_;
  PendingMap map_;
  std::vector<uint8_t> packed_;  // reused for frames whose rows need repacking
};

}  // namespace vesko
