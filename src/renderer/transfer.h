#pragma once
// The host transfers: a frame's upload into the storage buffer the first pass reads,
// a texture's upload (the LUT), and the readback of a texture through a mappable
// staging buffer with 256-byte rows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "webgpu/handles.h"

namespace vesko {

// `row_bytes` rounded up to the 256-byte row pitch texture-to-buffer copies need.
uint32_t padded_row_bytes(uint32_t row_bytes);

// One queue write of tightly packed rows (`row_bytes` each) into mip 0 of `texture`.
void upload_texture(WGPUQueue queue, WGPUTexture texture, const void* data, uint32_t row_bytes,
                    uint32_t width, uint32_t height, uint32_t depth = 1);

// The frame's way in: a buffer of the renderer's own that stays mapped between frames,
// copied into a storage buffer of packed RGBA8 texels that the first pass reads. A
// queue write of a whole frame would have the library allocate, clear and free a
// staging buffer of that size every frame; a texture would cost a texel copy and
// texel loads.
class FrameUpload {
 public:
  // For frames of `frame_bytes` bytes.
  FrameUpload(WGPUDevice device, uint64_t frame_bytes);
  // The mapping, where the next frame's bytes can be put directly.
  uint8_t* mapping() const { return mapped_; }
  // The storage buffer the frame is copied into.
  WGPUBuffer frame() const { return frame_.get(); }
  // Copies the frame into the mapping (unless it is there already), unmaps, and
  // records the copy into the storage buffer.
  void record(WGPUCommandEncoder encoder, const uint8_t* frame);
  // Maps the buffer again once the submitted work is done, for the next frame. A
  // failed mapping throws GpuError.
  void remap(WGPUInstance instance);

 private:
  gpu::Buffer buffer_, frame_;
  uint64_t size_;
  uint8_t* mapped_ = nullptr;
};

// Records the copy of `texture` into `staging` with rows of `padded_row_bytes`.
void record_readback_copy(WGPUCommandEncoder encoder, WGPUTexture texture, WGPUBuffer staging, uint32_t width,
                          uint32_t height, uint32_t padded_row);

// Receives one finished frame: packed rows, valid only during the call.
using FrameWriter = std::function<void(const uint8_t* data, size_t size)>;

// Maps `staging` once the submitted work is done and hands the frame's packed rows to
// `write`, then unmaps. Rows that need no repacking go out straight from the mapping;
// otherwise they are gathered into `scratch` first. A failed mapping throws GpuError.
void read_staging(WGPUInstance instance, WGPUBuffer staging, uint32_t row_bytes, uint32_t padded_row,
                  uint32_t height, std::vector<uint8_t>& scratch, const FrameWriter& write);

// The same into a new packed array. Maps `staging` once the submitted work is done, gathers `height` rows of
// `row_bytes` into a packed array and unmaps. A failed mapping throws GpuError.
std::vector<uint8_t> read_staging_rows(WGPUInstance instance, WGPUBuffer staging, uint32_t row_bytes,
                                       uint32_t padded_row, uint32_t height);

}  // namespace vesko
