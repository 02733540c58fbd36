#include "renderer/blur_kernels.h"

#include <algorithm>
#include <cmath>

namespace vesko {
namespace {

// The shaders' tap count, ceil(x * 3) in f32, kept inside the kernel's storage. The
// writer already caps the sigmas, so the clamp only guards records made elsewhere.
int32_t tap_radius(float sigma_times_scale) {
  const float r = std::ceil(sigma_times_scale * 3.0f);
  if (!(r >= 0.0f)) return 0;
  return static_cast<int32_t>(std::min(r, static_cast<float>(kMaxKernelRadius)));
}

// The taps land on the source's texel centres when the target has the source's size
// and the direction moves a whole number of texels along one axis: then they can be
// read unfiltered, which gives the same values.
KernelHeader header(float dx, float dy, int32_t radius, Extent source, Extent target) {
  KernelHeader h{};
  h.direction[0] = dx;
  h.direction[1] = dy;
  h.radius = radius;
  if (source.width != target.width || source.height != target.height) return h;
  const float sx = dx * static_cast<float>(source.width);
  const float sy = dy * static_cast<float>(source.height);
  const float rx = std::round(sx), ry = std::round(sy);
  const bool whole = std::fabs(sx - rx) < 1e-4f && std::fabs(sy - ry) < 1e-4f;
  const bool one_axis = (rx == 0.0f) != (ry == 0.0f);
  if (whole && one_axis && std::fabs(rx) <= 8192.0f && std::fabs(ry) <= 8192.0f) {
    h.step[0] = static_cast<int32_t>(rx);
    h.step[1] = static_cast<int32_t>(ry);
  }
  return h;
}

double gauss(double i, float s) {
  const double ss = std::max(s, 0.001f);
  return std::exp(-(i * i) / (2.0 * ss * ss));
}

}  // namespace

BlurKernel gaussian_kernel(const bloom::BlurParams& record, Extent source, Extent target) {
  const float sigma = std::max(record.sigma, 0.001f);
  BlurKernel k{};
  k.header = header(record.direction[0], record.direction[1], tap_radius(sigma), source, target);
  const int32_t r = k.header.radius;
  double w[kMaxKernelRadius + 1];
  double sum = 0.0;
  for (int32_t i = 0; i <= r; ++i) {
    w[i] = gauss(i, sigma);
    sum += i == 0 ? w[i] : 2.0 * w[i];
  }
  for (int32_t i = 0; i <= r; ++i) k.weights[i] = static_cast<float>(w[i] / sum);
  return k;
}

ScatterKernel scatter_kernel(const halation::ScatterBlurParams& record, Extent source, Extent target) {
  const float sigma[3] = {std::max(record.sigma[0], 0.001f), std::max(record.sigma[1], 0.001f),
                          std::max(record.sigma[2], 0.001f)};
  const float psf0_scale = record.psf0[0], psf0_weight = record.psf0[1];
  const float psf1_scale = record.psf1[0], psf1_weight = record.psf1[1];
  const float sigma_max = std::max(std::max(sigma[0], sigma[1]), sigma[2]);
  const float scale_max = std::max(psf0_scale, psf1_scale);

  ScatterKernel k{};
  k.header = header(record.dir[0], record.dir[1], tap_radius(sigma_max * scale_max), source, target);
  const int32_t r = k.header.radius;
  for (int c = 0; c < 3; ++c) {
    double w[kMaxKernelRadius + 1];
    double sum = 0.0;
    for (int32_t i = 0; i <= r; ++i) {
      w[i] = psf0_weight * gauss(i, sigma[c] * psf0_scale) + psf1_weight * gauss(i, sigma[c] * psf1_scale);
      sum += i == 0 ? w[i] : 2.0 * w[i];
    }
    for (int32_t i = 0; i <= r; ++i) k.weights[i][c] = static_cast<float>(w[i] / sum);
  }
  return k;
}

}  // namespace vesko
