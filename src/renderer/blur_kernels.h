#pragma once
// Per-tap weights of the two blurs, computed once on the CPU from their records. A
// blur's weights depend only on the tap and the record, never on the pixel, so the
// shaders only sum. The layouts mirror BlurKernel and ScatterKernel in the WGSL.
#include <cstdint>
#include <variant>

#include "effects/blur_cap.h"
#include "effects/records.h"

namespace vesko {

// The tap cap the record makers keep the sigmas under; the kernels hold that many.
inline constexpr int kMaxKernelRadius = kMaxBlurRadius;

struct KernelHeader {
  float direction[2];
  int32_t step[2];  // whole-texel step when the taps hit texel centres, else 0
  int32_t radius;
  int32_t pad[3];
};

struct BlurKernel {
  KernelHeader header;
  float weights[260];  // weights[i]: each of the taps at +i and -i; 65 vec4s in WGSL
};
static_assert(sizeof(BlurKernel) == 32 + 65 * 16, "BlurKernel layout");

struct ScatterKernel {
  KernelHeader header;
  float weights[kMaxKernelRadius + 1][4];  // rgb weights of the taps at +i and -i
};
static_assert(sizeof(ScatterKernel) == 32 + 257 * 16, "ScatterKernel layout");

struct Extent {
  uint32_t width, height;
};

// The kernel is normalised: its taps sum to 1.
BlurKernel gaussian_kernel(const bloom::BlurParams& record, Extent source, Extent target);
// Each channel is normalised on its own.
ScatterKernel scatter_kernel(const halation::ScatterBlurParams& record, Extent source, Extent target);

// The kernel that a blur's record (a BlurParams or a ScatterBlurParams) turns into,
// handed to `use` as a BlurKernel or a ScatterKernel.
template <typename Use>
void with_kernel(const EffectRecord& record, Extent source, Extent target, Use&& use) {
  if (const auto* gaussian = std::get_if<bloom::BlurParams>(&record.value)) {
    use(gaussian_kernel(*gaussian, source, target));
  } else {
    use(scatter_kernel(std::get<halation::ScatterBlurParams>(record.value), source, target));
  }
}

}  // namespace vesko
