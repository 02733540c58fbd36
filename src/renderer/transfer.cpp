/*
 * Moves frames between host memory and the GPU through buffers that are kept across frames.
 * FrameUpload starts mapped. The caller fills mapping(), record() copies if needed, unmaps and
 * records a buffer copy, and request_map() after the submit asks for the mapping back, which the
 * next mapping() waits on. FrameReadback copies the output texture into a staging buffer with
 * 256-byte-aligned rows; request_map() after the submit, then write(), waits, strips the padding
 * and unmaps. Both waits go through PendingMap, whose callback writes into the object itself.
 */
#include "renderer/transfer.h"

#include <cstring>
#include <string>

#include "passes/resources.h"
#include "webgpu/gpu_error.h"
#include "webgpu/wait.h"

namespace vesko {

namespace {

// The whole of mip level 0, from the origin.
WGPUTexelCopyTextureInfo whole_texture(WGPUTexture texture) {
  WGPUTexelCopyTextureInfo info{};
  info.texture = texture;
  info.mipLevel = 0;
  info.origin = WGPUOrigin3D{0, 0, 0};
  info.aspect = WGPUTextureAspect_All;
  return info;
}

// The callback of a mapping: its status and message, kept for the wait.
void on_mapped(WGPUMapAsyncStatus status, WGPUStringView text, void* out_status, void* out_text) {
  *static_cast<WGPUMapAsyncStatus*>(out_status) = status;
  *static_cast<std::string*>(out_text) = gpu::to_string(text);
}

// Hands the packed rows of a mapped staging buffer to `write`. Rows that need no
// repacking go out straight from the mapping; otherwise they are gathered into
// `scratch` first.
void write_rows(WGPUBuffer staging, uint32_t row_bytes, uint32_t padded_row, uint32_t height,
                std::vector<uint8_t>& scratch, const FrameWriter& write) {
  const size_t staging_size = static_cast<size_t>(padded_row) * height;
  const auto* mapped = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(staging, 0, staging_size));
  if (!mapped) throw GpuError("GPU readback buffer has no mapped range");
  const size_t frame_size = static_cast<size_t>(row_bytes) * height;
  // For example, 1920 RGBA8 texels make 7680-byte rows, already a multiple of 256, so the frame
  // goes out with no copy.
  if (row_bytes == padded_row) {
    write(mapped, frame_size);  // already packed: straight from the mapping
    return;
  }
  scratch.resize(frame_size);
  // For example, 1000 texels of 4 bytes give 4000-byte rows on a 4096-byte pitch, so row y is
  // copied from offset y*4096 to y*4000.
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(scratch.data() + static_cast<size_t>(y) * row_bytes,
                mapped + static_cast<size_t>(y) * padded_row, row_bytes);
  }
  write(scratch.data(), frame_size);
}

}  // namespace

// For example, 4000 gives (4000 + 255) / 256 = 16, times 256 is 4096; a multiple of 256 stays as
// it is.
uint32_t padded_row_bytes(uint32_t row_bytes) { return (row_bytes + 255u) / 256u * 256u; }

PendingMap::~PendingMap() {
  try {
    // Without this wait, the callback could later write status and message into freed memory. A
    // failed mapping is swallowed, since a throwing destructor would terminate.
    wait();  // the callback writes into this object
  } catch (const GpuError&) {
    // The mapping failed; nothing is waiting for it any more.
  }
}

void PendingMap::request(WGPUInstance instance, WGPUBuffer buffer, WGPUMapMode mode, size_t size) {
  WGPUBufferMapCallbackInfo callback{};
  // With this mode, the callback fires only while the future is being waited on, as wait() does.
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = on_mapped;
  callback.userdata1 = &status_;
  callback.userdata2 = &message_;
  // Preset to Error, so that only a callback reporting success lets wait() pass.
  status_ = WGPUMapAsyncStatus_Error;
  instance_ = instance;
  mode_ = mode;
  future_ = wgpuBufferMapAsync(buffer, mode, 0, size, callback);
  pending_ = true;
}

void PendingMap::wait() {
  if (!pending_) return;
  // Cleared before waiting, so a wait that throws leaves nothing pending, and the destructor's
  // wait then returns at once.
  pending_ = false;
  gpu::wait(instance_, future_);
  if (status_ != WGPUMapAsyncStatus_Success) {
    throw GpuError(std::string(mode_ == WGPUMapMode_Read ? "GPU readback" : "GPU upload") +
                   " mapping failed: " + message_);
  }
}

FrameUpload::FrameUpload(WGPUInstance instance, WGPUDevice device, uint64_t frame_bytes)
    : instance_(instance), size_(frame_bytes) {
  WGPUBufferDescriptor desc{};
  desc.label = gpu::sv("upload");
  desc.usage = WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc;
  desc.size = size_;
  // Mapped at creation, so the first frame is written with no wait.
  desc.mappedAtCreation = 1;
  buffer_ = gpu::Buffer(wgpuDeviceCreateBuffer(device, &desc));
  mapped_ = static_cast<uint8_t*>(wgpuBufferGetMappedRange(buffer_.get(), 0, size_));
  if (!mapped_) throw GpuError("GPU upload buffer has no mapped range");
}

uint8_t* FrameUpload::mapping() {
  if (!mapped_) {
    // Reached after record() has unmapped the buffer; the wait covers the remap that request_map()
    // asked for.
    remap_.wait();
    mapped_ = static_cast<uint8_t*>(wgpuBufferGetMappedRange(buffer_.get(), 0, size_));
    if (!mapped_) throw GpuError("GPU upload buffer has no mapped range");
  }
  return mapped_;
}

void FrameUpload::record(WGPUCommandEncoder encoder, const uint8_t* frame, WGPUBuffer destination) {
  uint8_t* mapped = mapping();
  if (frame != mapped) std::memcpy(mapped, frame, size_);  // else the caller read it in there
  // The buffer must be unmapped before the submitted copy may read it, and clearing mapped_ makes
  // the next mapping() wait for the remap.
  wgpuBufferUnmap(buffer_.get());
  mapped_ = nullptr;
  wgpuCommandEncoderCopyBufferToBuffer(encoder, buffer_.get(), 0, destination, 0, size_);
}

FrameReadback::FrameReadback(WGPUInstance instance, WGPUDevice device, uint32_t width, uint32_t height,
                             uint32_t texel_bytes)
    : instance_(instance),
      width_(width),
      height_(height),
      row_(width * texel_bytes),
      padded_row_(padded_row_bytes(row_)),
      staging_(create_buffer(device, "staging", uint64_t{padded_row_} * height,
                             WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst)) {}

void FrameReadback::record(WGPUCommandEncoder encoder, WGPUTexture texture) {
  WGPUTexelCopyTextureInfo source = whole_texture(texture);
  WGPUTexelCopyBufferInfo destination{};
  destination.layout.offset = 0;
  // Texture-to-buffer copies need a row pitch that is a multiple of 256, hence the padded rows.
  destination.layout.bytesPerRow = padded_row_;
  destination.layout.rowsPerImage = height_;
  destination.buffer = staging_.get();
  WGPUExtent3D size{width_, height_, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &size);
}

void FrameReadback::request_map() {
  map_.request(instance_, staging_.get(), WGPUMapMode_Read, size_t{padded_row_} * height_);
}

void FrameReadback::write(const FrameWriter& write) {
  map_.wait();
  write_rows(staging_.get(), row_, padded_row_, height_, packed_, write);
  wgpuBufferUnmap(staging_.get());
}

void upload_texture(WGPUQueue queue, WGPUTexture texture, const void* data, uint32_t row_bytes,
                    uint32_t width, uint32_t height, uint32_t depth) {
  WGPUTexelCopyTextureInfo destination = whole_texture(texture);
  WGPUTexelCopyBufferLayout layout{};
  layout.offset = 0;
  layout.bytesPerRow = row_bytes;
  layout.rowsPerImage = height;
  WGPUExtent3D size{width, height, depth};
  // Queue writes accept tightly packed rows, so no padding is needed here; the byte count covers
  // every row of every depth slice.
  wgpuQueueWriteTexture(queue, &destination, data, static_cast<size_t>(row_bytes) * height * depth, &layout,
                        &size);
}

}  // namespace vesko
