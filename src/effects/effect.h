#pragma once
// What every effect module shares: the frame quantities its records depend on, and the
// WGSL side of an effect function (one function of shaders/, run by a pass).
#include <cstdint>
#include <string>
#include <string_view>

namespace vesko {

struct FrameInfo {
  uint32_t width;
  uint32_t height;
  uint32_t frame_index;  // already advanced for the frame being rendered
};

// Size of the half-size images: half the frame, at least 1x1.
inline uint32_t half_size(uint32_t full) { return full / 2 > 1 ? full / 2 : 1; }

// The axis of one step of a separable blur.
enum class Axis { Horizontal, Vertical };

struct EffectRecord;  // effects/records.h

// A value of an effect that depends on its record alone, such as the shake's offset for
// the frame. The software rasteriser would work it out again at every pixel; instead a
// one-invocation compute step works it out once per frame into a small storage buffer,
// which the effect's pass reads in place of the record.
struct FrameValue {
  std::string_view type;  // WGSL struct of the value (16 bytes), defined in the effect's library
  std::string_view make;  // WGSL function of the library from the record to `type`
  std::string_view call;  // the effect's call, with {p} the value instead of the record
};

// An effect function: what it needs bound and how a composed pass calls it.
struct EffectFunction {
  std::string_view name;
  const std::string_view* library;  // WGSL source defining the function and its record type
  std::string_view record_type;     // WGSL type of its uniform record; empty when it has none
  // True when the function reads the pass's source itself, away from the pixel or
  // through its own filtering: it can only be the first effect of a pass.
  bool reads_source;
  int textures;  // further textures it is handed, bound after the source
  bool volume;   // those textures are 3D
  // The call, with {c} the colour so far, {src} the source texture, {t0} {t1} the
  // further textures and {p} the record.
  std::string_view call;
  // Where set, the call for a record that stays the same for the whole run. The software
  // rasteriser runs both sides of every branch, even one that every pixel takes the same
  // way, so a branch on such a record is decided here instead: the shader compiler then
  // drops the side never taken. The result must compute what `call` does with that
  // record, up to rounding.
  std::string (*fixed_call)(const EffectRecord& record) = nullptr;
  // Where set, the same effect as only what it adds to the colour, for a pass that blends
  // it onto the current image (one to one, alpha kept) instead of reading that image and
  // writing a new one. It reads no source colour (`reads_source` is true).
  const EffectFunction* added = nullptr;
  // Where set, a value the call works out from the record alone, and the call that
  // reads it worked out once per frame instead.
  const FrameValue* frame_value = nullptr;
};

}  // namespace vesko
