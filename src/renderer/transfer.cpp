#include "renderer/transfer.h"

#include <cstring>
#include <string>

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

// Maps `buffer` in `mode` once the submitted work that uses it is done.
void map_buffer(WGPUInstance instance, WGPUBuffer buffer, WGPUMapMode mode, size_t size) {
  WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Error;
  std::string message;
  WGPUBufferMapCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPUMapAsyncStatus s, WGPUStringView text, void* out_status, void* out_text) {
    *static_cast<WGPUMapAsyncStatus*>(out_status) = s;
    *static_cast<std::string*>(out_text) = gpu::to_string(text);
  };
  callback.userdata1 = &status;
  callback.userdata2 = &message;
  gpu::wait(instance, wgpuBufferMapAsync(buffer, mode, 0, size, callback));
  if (status != WGPUMapAsyncStatus_Success) {
    throw GpuError(std::string(mode == WGPUMapMode_Read ? "GPU readback" : "GPU upload") +
                   " mapping failed: " + message);
  }
}

}  // namespace

uint32_t padded_row_bytes(uint32_t row_bytes) { return (row_bytes + 255u) / 256u * 256u; }

FrameUpload::FrameUpload(WGPUDevice device, uint64_t frame_bytes) : size_(frame_bytes) {
  WGPUBufferDescriptor desc{};
  desc.label = gpu::sv("upload");
  desc.usage = WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc;
  desc.size = size_;
  desc.mappedAtCreation = 1;
  buffer_ = gpu::Buffer(wgpuDeviceCreateBuffer(device, &desc));
  mapped_ = static_cast<uint8_t*>(wgpuBufferGetMappedRange(buffer_.get(), 0, size_));
  if (!mapped_) throw GpuError("GPU upload buffer has no mapped range");
  desc.label = gpu::sv("frame");
  desc.usage = WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst;
  desc.mappedAtCreation = 0;
  frame_ = gpu::Buffer(wgpuDeviceCreateBuffer(device, &desc));
}

void FrameUpload::record(WGPUCommandEncoder encoder, const uint8_t* frame) {
  if (frame != mapped_) std::memcpy(mapped_, frame, size_);  // else the caller read it in there
  wgpuBufferUnmap(buffer_.get());
  mapped_ = nullptr;
  wgpuCommandEncoderCopyBufferToBuffer(encoder, buffer_.get(), 0, frame_.get(), 0, size_);
}

void FrameUpload::remap(WGPUInstance instance) {
  map_buffer(instance, buffer_.get(), WGPUMapMode_Write, size_);
  mapped_ = static_cast<uint8_t*>(wgpuBufferGetMappedRange(buffer_.get(), 0, size_));
  if (!mapped_) throw GpuError("GPU upload buffer has no mapped range");
}

void upload_texture(WGPUQueue queue, WGPUTexture texture, const void* data, uint32_t row_bytes,
                    uint32_t width, uint32_t height, uint32_t depth) {
  WGPUTexelCopyTextureInfo destination = whole_texture(texture);
  WGPUTexelCopyBufferLayout layout{};
  layout.offset = 0;
  layout.bytesPerRow = row_bytes;
  layout.rowsPerImage = height;
  WGPUExtent3D size{width, height, depth};
  wgpuQueueWriteTexture(queue, &destination, data, static_cast<size_t>(row_bytes) * height * depth, &layout,
                        &size);
}

void record_readback_copy(WGPUCommandEncoder encoder, WGPUTexture texture, WGPUBuffer staging, uint32_t width,
                          uint32_t height, uint32_t padded_row) {
  WGPUTexelCopyTextureInfo source = whole_texture(texture);
  WGPUTexelCopyBufferInfo destination{};
  destination.layout.offset = 0;
  destination.layout.bytesPerRow = padded_row;
  destination.layout.rowsPerImage = height;
  destination.buffer = staging;
  WGPUExtent3D size{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &size);
}

void read_staging(WGPUInstance instance, WGPUBuffer staging, uint32_t row_bytes, uint32_t padded_row,
                  uint32_t height, std::vector<uint8_t>& scratch, const FrameWriter& write) {
  const size_t staging_size = static_cast<size_t>(padded_row) * height;
  // The map completes only after every submitted command has run.
  map_buffer(instance, staging, WGPUMapMode_Read, staging_size);

  const auto* mapped = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(staging, 0, staging_size));
  if (!mapped) throw GpuError("GPU readback buffer has no mapped range");
  const size_t frame_size = static_cast<size_t>(row_bytes) * height;
  if (row_bytes == padded_row) {
    write(mapped, frame_size);  // already packed: straight from the mapping
  } else {
    scratch.resize(frame_size);
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(scratch.data() + static_cast<size_t>(y) * row_bytes,
                  mapped + static_cast<size_t>(y) * padded_row, row_bytes);
    }
    write(scratch.data(), frame_size);
  }
  wgpuBufferUnmap(staging);
}

std::vector<uint8_t> read_staging_rows(WGPUInstance instance, WGPUBuffer staging, uint32_t row_bytes,
                                       uint32_t padded_row, uint32_t height) {
  std::vector<uint8_t> out, scratch;
  read_staging(instance, staging, row_bytes, padded_row, height, scratch,
               [&](const uint8_t* data, size_t size) { out.assign(data, data + size); });
  return out;
}

}  // namespace vesko
