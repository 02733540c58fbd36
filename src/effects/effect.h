#pragma once
// What describes an effect. Each effect module (src/effects/<effect>.*) exports one
// Effect: its name and group, when it runs, its settings rows, its passes with their
// records and WGSL functions, whether it works in linear light and the weights of its
// blur. The chain (chain.h) is the ordered list of them; the pass table, the settings
// table and the linear-light rule are derived from it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "effects/blur_kernels.h"
#include "params/params.h"
#include "params/setting.h"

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

// The record of a pass: a struct of the effect's own, kept with its type from the maker
// to the uniform buffer, the call compiled for it and the blur weights made from it.
class EffectRecord {
 public:
  static constexpr size_t kMaxBytes = 48;  // the largest record a shader declares

  EffectRecord() = default;
  template <typename Record>
  EffectRecord(const Record& record) : size_(sizeof record), type_(&kType<Record>) {  // NOLINT: implicit
    static_assert(
        std::is_class_v<Record> && std::is_trivially_copyable_v<Record> && sizeof(Record) <= kMaxBytes,
        "a record is a struct of floats");
    std::memcpy(bytes_.data(), &record, sizeof record);
  }

  template <typename Record>
  bool holds() const {
    return type_ == &kType<Record>;
  }
  // The record as its type; another type is a defect of the caller.
  template <typename Record>
  Record get() const {
    if (!holds<Record>()) throw std::logic_error("a record read as another type");
    Record record;
    std::memcpy(static_cast<void*>(&record), bytes_.data(), sizeof record);
    return record;
  }

  // The record as its uniform buffer holds it; size 0 for none.
  const void* data() const { return bytes_.data(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  template <typename Record>
  static constexpr char kType = 0;  // one address per record type

  alignas(16) std::array<unsigned char, kMaxBytes> bytes_{};
  size_t size_ = 0;
  const void* type_ = nullptr;
};

// A value of an effect that depends on its record alone, such as the shake's offset for
// the frame. The software rasteriser would work it out again at every pixel; instead a
// one-invocation compute step works it out once per frame into a small storage buffer,
// which the effect's pass reads in place of the record.
struct FrameValue {
  std::string_view type;  // WGSL struct of the value (16 bytes), defined in the effect's library
  std::string_view make;  // WGSL function of the library from the record to `type`
  std::string_view call;  // the effect's call, with {p} the value instead of the record
};

// An effect function: a function of shaders/, what it needs bound and how a composed
// pass calls it.
struct EffectFunction {
  std::string_view name;                      // the WGSL function
  const std::string_view* library = nullptr;  // WGSL source defining it and its record type
  std::string_view record_type;               // WGSL type of its uniform record; empty for none
  // True when the function reads the pass's source itself, away from the pixel or
  // through its own filtering: it can only be the first effect of a pass.
  bool reads_source = false;
  int textures = 0;     // further textures it is handed, bound after the source
  bool volume = false;  // those textures are 3D
  // The call, with {c} the colour so far, {src} the source texture, {t0} {t1} the
  // further textures and {p} the record.
  std::string_view call;
  // Instead of `call`, for an effect whose record stays the same for the whole run: the
  // call compiled for that record. The software rasteriser runs both sides of every
  // branch, even one that every pixel takes the same way, so a branch on such a record
  // is decided here instead and the shader compiler drops the side never taken.
  std::string (*call_for)(const EffectRecord& record) = nullptr;
  // Where set, the same effect as only what it adds to the colour, for a pass that blends
  // it onto the current image (one to one, alpha kept) instead of reading that image and
  // writing a new one. It reads no source colour (`reads_source` is true).
  const EffectFunction* added = nullptr;
  // Where set, a value the call works out from the record alone, and the call that
  // reads it worked out once per frame instead.
  const FrameValue* frame_value = nullptr;

  // The call of a pass with this record.
  std::string call_with(const EffectRecord& record) const {
    return call_for ? call_for(record) : std::string(call);
  }
};

// A `call_for` from a function of the record's own type.
template <typename Record, std::string (*Call)(const Record&)>
std::string call_for(const EffectRecord& record) {
  return Call(record.get<Record>());
}

// The images a pass names. `Current` is the full-size image so far and `Next` the
// working texture that is not current, which becomes current once rendered.
enum class ImageRole { None, Current, Next, HalfA, HalfB, HalfC, Lut, Output };

// How a pass's record is made for a frame, and its size in bytes (0: no record).
struct RecordMaker {
  EffectRecord (*make)(const Params& params, const FrameInfo& frame) = nullptr;
  uint32_t size = 0;
};

// The maker of a pass from an effect's record maker, whose return type is the record's.
template <auto Make>
constexpr RecordMaker record_of() {
  using Record = decltype(Make(std::declval<const Params&>(), std::declval<const FrameInfo&>()));
  return {[](const Params& p, const FrameInfo& f) { return EffectRecord(Make(p, f)); },
          static_cast<uint32_t>(sizeof(Record))};
}

// One pass of an effect: a row of the chain's pass table. What it runs (an effect
// function in a fragment pass, or one axis of the effect's blur as a compute step), the
// images it reads and renders, how its record is made and when it runs.
struct PassRow {
  std::string_view name;
  const EffectFunction* function = nullptr;  // null: one axis of the effect's blur
  Axis blur_axis = Axis::Horizontal;
  ImageRole source = ImageRole::Current;         // Current, or the half-size image a blur step reads
  ImageRole target = ImageRole::Next;            // Next, a half-size image, or Output
  std::array<ImageRole, 2> inputs{};             // further textures, in the order the effect takes them
  RecordMaker record;                            // made only by the rows that need one
  bool per_frame = false;                        // the record follows the frame counter
  bool (*runs)(const Params& params) = nullptr;  // null: whenever its effect runs

  // The row with its result rendered into `image`, with further textures, rewritten
  // every frame, or run only when `rule` holds.
  constexpr PassRow into(ImageRole image) const {
    PassRow row = *this;
    row.target = image;
    return row;
  }
  constexpr PassRow reading(ImageRole first, ImageRole second = ImageRole::None) const {
    PassRow row = *this;
    row.inputs = {first, second};
    return row;
  }
  constexpr PassRow every_frame() const {
    PassRow row = *this;
    row.per_frame = true;
    return row;
  }
  constexpr PassRow when(bool (*rule)(const Params&)) const {
    PassRow row = *this;
    row.runs = rule;
    return row;
  }
};

// A pass of an effect function, from the current image into the next one.
constexpr PassRow function_pass(std::string_view name, const EffectFunction& function,
                                RecordMaker record = {}) {
  PassRow row;
  row.name = name;
  row.function = &function;
  row.record = record;
  return row;
}

// One axis of the effect's blur, from one half-size image into another.
constexpr PassRow blur_pass(std::string_view name, Axis axis, ImageRole source, ImageRole target,
                            RecordMaker record) {
  PassRow row;
  row.name = name;
  row.blur_axis = axis;
  row.source = source;
  row.target = target;
  row.record = record;
  return row;
}

// A view of a constant array.
template <typename T>
struct Rows {
  const T* data = nullptr;
  size_t size = 0;

  constexpr Rows() = default;
  template <size_t N>
  constexpr Rows(const std::array<T, N>& rows) : data(rows.data()), size(N) {}  // NOLINT: implicit
  template <size_t N>
  constexpr Rows(const T (&rows)[N]) : data(rows), size(N) {}  // NOLINT: implicit
  constexpr const T* begin() const { return data; }
  constexpr const T* end() const { return data + size; }
};

// The descriptor of an effect, one per module.
struct Effect {
  std::string_view name;                            // as the settings table and user interfaces name it
  std::string_view group;                           // where user interfaces list its settings
  bool (*enabled)(const Params& params) = nullptr;  // null: it always runs
  Rows<Setting> settings;
  const Setting* off = nullptr;  // the switch that turns it off, one of its settings
  Rows<PassRow> passes;          // in chain order
  // It works in linear light: the chain converts into linear light before it and back
  // after it when it or another such effect runs.
  bool linear_light = false;
  // The weights of its blur steps, from the steps' record.
  BlurWeights (*blur_weights)(const EffectRecord& record) = nullptr;
};

}  // namespace vesko
