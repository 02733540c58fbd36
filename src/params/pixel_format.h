#pragma once
// The layout of a frame's pixels on the pipe and in the library's buffers, which the
// init message chooses ("pixel-format"): R, G, B, A with 8 bits a channel, or with 16
// bits a channel, little-endian (ffmpeg's rgba64le), for sources deeper than 8 bits.
// Rows run from the top with no padding either way.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesko {

enum class PixelFormat { Rgba, Rgba64le };

struct PixelFormatInfo {
  PixelFormat format;
  std::string_view name;  // as the init message and `vesko-gpu --settings` write it
  uint32_t bytes_per_pixel;
  std::string_view meaning;
};

// Every format, the default first.
inline constexpr PixelFormatInfo kPixelFormats[] = {
    {PixelFormat::Rgba, "rgba", 4, "R, G, B, A, one byte each"},
    {PixelFormat::Rgba64le, "rgba64le", 8, "R, G, B, A, 16 bits each, little-endian"},
};

static_assert(kPixelFormats[static_cast<int>(PixelFormat::Rgba)].format == PixelFormat::Rgba &&
              kPixelFormats[static_cast<int>(PixelFormat::Rgba64le)].format == PixelFormat::Rgba64le);

inline const PixelFormatInfo& pixel_format_info(PixelFormat format) {
  return kPixelFormats[static_cast<int>(format)];
}

inline uint32_t bytes_per_pixel(PixelFormat format) { return pixel_format_info(format).bytes_per_pixel; }

inline std::optional<PixelFormat> pixel_format_named(std::string_view name) {
  for (const PixelFormatInfo& info : kPixelFormats) {
    if (info.name == name) return info.format;
  }
  return std::nullopt;
}

}  // namespace vesko
