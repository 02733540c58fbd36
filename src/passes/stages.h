#pragma once
// What the renderer needs to know about one effect function of shaders/: what it needs
// bound and how a composed pass calls it. "What to draw" (which logical passes run, with
// which records) lives in the renderer's pass table, which defines one of these for
// each effect; this is only the WGSL side of it.
#include <string>
#include <string_view>

namespace vesko {

// How a pass's record reaches its shader: as it is, or turned into the per-tap weights
// of one of the two blurs (BlurKernel, ScatterKernel).
enum class RecordForm { Plain, GaussianKernel, ScatterKernel };

struct StageShader {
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
  RecordForm form;
  // Where set, the call for a record that stays the same for the whole run. The software
  // rasteriser runs both sides of every branch, even one that every pixel takes the same
  // way, so a branch on such a record is decided here instead: the shader compiler then
  // drops the side never taken. The result must compute what `call` does with that
  // record, up to rounding.
  std::string (*call_for)(const float* record) = nullptr;
};

}  // namespace vesko
