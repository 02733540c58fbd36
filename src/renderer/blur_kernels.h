#pragma once
// Per-tap weights of the two blurs, computed once on the CPU from their records. A
// blur's weights depend only on the tap and the record, never on the pixel, so the
// shaders only sum. The layouts mirror BlurKernel and ScatterKernel in the WGSL.
#include <cstdint>
#include <cstring>

#include "passes/stages.h"
#include "renderer/uniforms.h"

namespace vesko {

// The tap cap the record writer keeps the sigmas under; the kernels hold that many.
inline constexpr int kMaxKernelRadius = 256;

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
BlurKernel gaussian_kernel(const uniforms::BlurParams& record, Extent source, Extent target);
// Each channel is normalised on its own.
ScatterKernel scatter_kernel(const uniforms::ScatterBlurParams& record, Extent source, Extent target);

// The kernel that `record` (the floats of a BlurParams or a ScatterBlurParams, as `form`
// says) turns into, handed to `use` as a BlurKernel or a ScatterKernel.
template <typename Use>
void with_kernel(RecordForm form, const float* record, Extent source, Extent target, Use&& use) {
  if (form == RecordForm::GaussianKernel) {
    uniforms::BlurParams r;
    std::memcpy(static_cast<void*>(&r), record, sizeof r);
    use(gaussian_kernel(r, source, target));
  } else {
    uniforms::ScatterBlurParams r;
    std::memcpy(static_cast<void*>(&r), record, sizeof r);
    use(scatter_kernel(r, source, target));
  }
}

}  // namespace vesko
