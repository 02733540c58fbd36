#pragma once
// CPU reference of every fragment shader, one pixel at a time, in f32 and in the
// operation order of the WGSL sources, so GPU output on tiny images can be compared
// with a model that is independent of the device.
//
// Types
//   Rgba                 {r, g, b, a} floats.
//   Rgb                  vesko::Rgb, the entries of a 3D LUT lattice.
//   Vec2                 {x, y}: a texture coordinate.
//   Image                {w, h, px}: px has w * h texels, rows from the top.
//     at(x, y)           the texel.
//     sample(uv)         what textureSample with the renderer's sampler returns:
//                        clamp-to-edge, bilinear, texel centres at (i + 0.5) / w.
//
// Helpers
//   fullscreen_uv(x, y, W, H)   uv at the centre of pixel (x, y) of a W x H target:
//                               ((x + 0.5) / W, (y + 0.5) / H).
//   render(W, H, f)             Image whose pixel (x, y) is f(fullscreen_uv(x, y, W, H)).
//   map_pixels(src, f)          Image of src's size whose texel is f(src texel): the
//                               pass of a pixel-local shader over a same-sized source.
//
// Shaders (records exactly as the effect modules of src/effects make them)
//   Pixel-local, given the sampled source colour c:
//     grade(c, ColorParams)                  alpha 1
//     split_tone(c, SplitToneParams)         alpha 1
//     color_wheels(c, ColorWheelsParams)     alpha 1
//     colorspace(c, ColorspaceParams)        alpha of c
//     lut(c, lattice)                        alpha of c; lattice = N^3 entries,
//                                            entry r + N * (g + N * b)
//     halation_threshold(c, ThresholdParams) alpha 1
//   Spatial, given the source image(s) and the pixel's uv:
//     gaussian_blur(src, uv, sigma, Axis)    one texel per tap along the axis
//     bloom_blur(src, uv, BlurParams, Axis)  red alone: green and blue 0 (the bloom's tint)
//     halation_blur(src, uv, ScatterBlurParams, Axis)
//     halation_combine(base, scatter, core, uv, CombineParams)
//     bloom_blend(base, overlay, uv, BlendParams)
//     aberration(src, uv, AberrationParams)
//     grain(src, uv, GrainParams)            noise lattice from src's size
//     vignette(src, uv, VignetteParams)
//     camera_shake(src, uv, ShakeParams)     alpha sampled
//
// What the model does not reproduce, so comparisons need a tolerance: the precision of
// the GPU's pow/exp/log2/sin/cos, its bilinear weights (often 8 fractional bits), the
// rounding of rgba16float / rgba8unorm targets, and any fused multiply-adds or
// constant reassociation the shader compiler introduces. Measured on the software
// Vulkan device, 9 x 7 images: every shader but grain within 3e-5 (most within 1e-6).
//
// Grain is chaotic: the hash takes fract of products in the thousands, so one rounding
// step changes a noise value completely. Two traps for value-for-value comparisons:
//   - At pixel centres pos = x + 0.5, so with "size" 0 or 1 the finer octaves put
//     lattice boundaries (pos * scale * freq an integer) exactly on pixel centres, and
//     the GPU's interpolated uv lands on either side. Use a size whose 1 + size has no
//     small rational relation to the pixel grid, e.g. 0.41421356.
//   - With a time other than 0 the compiler may reassociate the jitter with the hash
//     offsets. Use time 0 (or a large integer such as 1000, whose jitter is whole).
// With both, the GPU matched this model within 1e-4 on every pixel; otherwise compare
// only noise-independent properties (iso 0, monochrome grain at saturation 0, range).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/aberration.h"
#include "effects/bloom.h"
#include "effects/camera_shake.h"
#include "effects/color_wheels.h"
#include "effects/colorspace.h"
#include "effects/grade.h"
#include "effects/grain.h"
#include "effects/halation.h"
#include "effects/record_math.h"
#include "effects/split_tone.h"
#include "effects/vignette.h"

namespace vesko::model {

using Rgb = vesko::Rgb;
using aberration::AberrationParams;
using bloom::BlendParams;
using bloom::BlurParams;
using camera_shake::ShakeParams;
using color_wheels::ColorWheelsParams;
using colorspace::ColorspaceParams;
using grade::ColorParams;
using grain::GrainParams;
using halation::CombineParams;
using halation::ScatterBlurParams;
using halation::ThresholdParams;
using split_tone::SplitToneParams;
using vignette::VignetteParams;

struct Rgba {
  float r, g, b, a;
};

struct Vec2 {
  float x, y;
};

namespace detail {

inline float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float clamp01(float v) { return clampf(v, 0.0f, 1.0f); }
// WGSL mix: a * (1 - t) + b * t.
inline float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline float fract(float v) { return v - std::floor(v); }
inline float smoothstep(float lo, float hi, float x) {
  const float t = clamp01((x - lo) / (hi - lo));
  return t * t * (3.0f - 2.0f * t);
}
inline float luma709(float r, float g, float b) { return r * 0.2126f + g * 0.7152f + b * 0.0722f; }
inline Rgba lerp(const Rgba& a, const Rgba& b, float t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}

// Texel coordinate of uv along an axis of n texels, with the base texel index and the
// weight of the next one. Coordinates far outside are pulled in first: beyond
// [-1, n] both taps clamp to the same edge texel anyway.
struct Taps {
  int i0, i1;
  float w1;
};
inline Taps taps(float u, uint32_t n) {
  const float t = clampf(u * static_cast<float>(n) - 0.5f, -1.0f, static_cast<float>(n));
  const float base = std::floor(t);
  const int last = static_cast<int>(n) - 1;
  const int i = static_cast<int>(base);
  return {std::clamp(i, 0, last), std::clamp(i + 1, 0, last), t - base};
}

}  // namespace detail

struct Image {
  uint32_t w = 0, h = 0;
  std::vector<Rgba> px;

  Image() = default;
  Image(uint32_t width, uint32_t height, Rgba fill = {0.0f, 0.0f, 0.0f, 1.0f})
      : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}

  Rgba& at(uint32_t x, uint32_t y) { return px[static_cast<size_t>(y) * w + x]; }
  const Rgba& at(uint32_t x, uint32_t y) const { return px[static_cast<size_t>(y) * w + x]; }

  // Clamp-to-edge bilinear read, like the renderer's one sampler.
  Rgba sample(Vec2 uv) const {
    const detail::Taps tx = detail::taps(uv.x, w);
    const detail::Taps ty = detail::taps(uv.y, h);
    auto texel = [&](int x, int y) { return at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)); };
    const Rgba top = detail::lerp(texel(tx.i0, ty.i0), texel(tx.i1, ty.i0), tx.w1);
    const Rgba bottom = detail::lerp(texel(tx.i0, ty.i1), texel(tx.i1, ty.i1), tx.w1);
    return detail::lerp(top, bottom, ty.w1);
  }
};

inline Vec2 fullscreen_uv(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  return {(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
          (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
}

template <typename F>
Image render(uint32_t width, uint32_t height, F f) {
  Image out(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) out.at(x, y) = f(fullscreen_uv(x, y, width, height));
  }
  return out;
}

template <typename F>
Image map_pixels(const Image& src, F f) {
  Image out(src.w, src.h);
  for (size_t i = 0; i < src.px.size(); ++i) out.px[i] = f(src.px[i]);
  return out;
}

// ---- colour shaders -------------------------------------------------------------

namespace detail {

inline float ln(float x) {
  // The WGSL divisor is folded at compile time, then rounded to f32.
  return std::log2(x) / static_cast<float>(std::log2(2.718281828));
}

inline void apply_white_balance(float (&c)[3], float kelvin) {
  if (std::fabs(kelvin - 6500.0f) < 1.0f) return;
  const float t = kelvin / 100.0f;
  float r, g, b;
  if (t <= 66.0f) {
    r = 1.0f;
    g = clamp01(0.39008f * ln(t) - 0.63184f);
  } else {
    r = clamp01(1.292936f * std::pow(t - 60.0f, -0.1332047592f));
    g = clamp01(1.129891f * std::pow(t - 60.0f, -0.0755148492f));
  }
  if (t >= 66.0f) {
    b = 1.0f;
  } else if (t <= 19.0f) {
    b = 0.0f;
  } else {
    b = clamp01(0.54320f * ln(t - 10.0f) - 1.19625f);
  }
  c[0] = c[0] * (r / 1.0f);
  c[1] = c[1] * (g / 0.9468f);
  c[2] = c[2] * (b / 0.9228f);
}

inline float colorbalance_component(float v, float lightness, float shadows, float midtones,
                                    float highlights) {
  const float a = 4.0f, b = 0.333f, scale = 0.7f;
  const float shadow_weight = clamp01((b - lightness) * a + 0.5f) * scale;
  const float mid_weight_low = clamp01((lightness - b) * a + 0.5f);
  const float mid_weight_high = clamp01((1.0f - lightness - b) * a + 0.5f);
  const float highlight_weight = clamp01((lightness + b - 1.0f) * a + 0.5f) * scale;
  return clamp01(v + shadows * shadow_weight + midtones * mid_weight_low * mid_weight_high * scale +
                 highlights * highlight_weight);
}

inline float grade_component(float v, float lift, float gamma, float gain) {
  const float lifted = clamp01(v * gain + lift * (1.0f - v));
  return std::pow(lifted, 1.0f / std::max(gamma, 0.01f));
}

inline float srgb_to_linear(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

inline float linear_to_srgb(float x) {
  return x <= 0.0031308f ? x * 12.92f : 1.055f * std::pow(x, static_cast<float>(1.0 / 2.4)) - 0.055f;
}

}  // namespace detail

// ColorParams: contrast, brightness, saturation, gamma, whiteBalance, tint, bleachBypass,
// _pad, liftR, liftG, liftB, _pad2.
inline Rgba grade(Rgba c, const ColorParams& p) {
  using namespace detail;
  const float contrast = p.contrast, brightness = p.brightness, saturation = p.saturation, gamma = p.gamma;
  const float white_balance = p.whiteBalance, tint = p.tint, bleach = p.bleachBypass;
  const float lift[3] = {p.liftR, p.liftG, p.liftB};
  const float in[3] = {c.r, c.g, c.b};
  float x[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = std::pow(in[i], gamma);
    x[i] = (x[i] - 0.5f) * contrast + 0.5f + brightness;
    x[i] = clamp01(x[i] + lift[i]);
  }
  const float luma = luma709(x[0], x[1], x[2]);
  for (float& v : x) v = mix(luma, v, saturation);
  apply_white_balance(x, white_balance);
  x[1] = x[1] + tint * 0.1f;
  for (float& v : x) v = clamp01(v);
  if (bleach > 0.0f) {
    const float d = luma709(x[0], x[1], x[2]);
    const float h = clamp01((d - 0.5f) * 1.3f + 0.5f);
    for (float& v : x) v = mix(v, h, bleach);
  }
  return {x[0], x[1], x[2], 1.0f};
}

// SplitToneParams: shadowR, shadowB, shadowG, _pad0, highlightR, highlightB, highlightG,
// _pad1, midR, amount, protectNeutrals, _pad2.
inline Rgba split_tone(Rgba c, const SplitToneParams& p) {
  using namespace detail;
  const float lightness = std::max(std::max(c.r, c.g), c.b) + std::min(std::min(c.r, c.g), c.b);
  Rgba t{colorbalance_component(c.r, lightness, p.shadowR, p.midR, p.highlightR),
         colorbalance_component(c.g, lightness, p.shadowG, 0.0f, p.highlightG),
         colorbalance_component(c.b, lightness, p.shadowB, 0.0f, p.highlightB), 1.0f};
  if (p.protectNeutrals > 0.5f) {
    t.r = mix(c.r, t.r, p.amount);
    t.g = mix(c.g, t.g, p.amount);
    t.b = mix(c.b, t.b, p.amount);
  }
  return t;
}

// ColorWheelsParams: liftR, liftG, liftB, _pad0, gammaR, gammaG, gammaB, _pad1, gainR,
// gainG, gainB, _pad2.
inline Rgba color_wheels(Rgba c, const ColorWheelsParams& p) {
  using detail::grade_component;
  return {grade_component(c.r, p.liftR, p.gammaR, p.gainR), grade_component(c.g, p.liftG, p.gammaG, p.gainG),
          grade_component(c.b, p.liftB, p.gammaB, p.gainB), 1.0f};
}

// ColorspaceParams: direction (> 0.5: linear to sRGB), pads.
inline Rgba colorspace(Rgba c, const ColorspaceParams& p) {
  auto f = p.direction > 0.5f ? detail::linear_to_srgb : detail::srgb_to_linear;
  return {f(c.r), f(c.g), f(c.b), c.a};
}

// Trilinear lookup on an N^3 lattice (N from its entries), red along x, green along y,
// blue along z.
inline Rgba lut(Rgba c, const std::vector<Rgb>& lattice) {
  using namespace detail;
  const auto kSize = static_cast<uint32_t>(std::lround(std::cbrt(double(lattice.size()))));
  const float lut_size = float(kSize);
  const float scale = (lut_size - 1.0f) / lut_size;
  const float offset = 1.0f / (2.0f * lut_size);
  const Taps t[3] = {taps(clamp01(c.r) * scale + offset, kSize), taps(clamp01(c.g) * scale + offset, kSize),
                     taps(clamp01(c.b) * scale + offset, kSize)};
  auto entry = [&](int x, int y, int z) -> const Rgb& {
    return lattice[static_cast<size_t>(x) +
                   kSize * (static_cast<size_t>(y) + kSize * static_cast<size_t>(z))];
  };
  float out[3] = {0.0f, 0.0f, 0.0f};
  for (int corner = 0; corner < 8; ++corner) {
    const bool ux = corner & 1, uy = corner & 2, uz = corner & 4;
    const float w =
        (ux ? t[0].w1 : 1.0f - t[0].w1) * (uy ? t[1].w1 : 1.0f - t[1].w1) * (uz ? t[2].w1 : 1.0f - t[2].w1);
    const Rgb& e = entry(ux ? t[0].i1 : t[0].i0, uy ? t[1].i1 : t[1].i0, uz ? t[2].i1 : t[2].i0);
    out[0] += w * e.r;
    out[1] += w * e.g;
    out[2] += w * e.b;
  }
  return {out[0], out[1], out[2], c.a};
}

// ---- bloom and halation shaders ----------------------------------------------------

// ThresholdParams: low, high, pads.
inline Rgba halation_threshold(Rgba c, const ThresholdParams& p) {
  const float m = std::max(std::max(c.r, c.g), c.b);
  const float t = detail::smoothstep(p.low, p.high, m);
  return {c.r * t, c.g * t, c.b * t, 1.0f};
}

// The uv step of one tap along a blur's axis: one texel of the source.
inline Vec2 blur_step(const Image& src, Axis axis) {
  return axis == Axis::Horizontal ? Vec2{1.0f / static_cast<float>(src.w), 0.0f}
                                  : Vec2{0.0f, 1.0f / static_cast<float>(src.h)};
}

inline Rgba gaussian_blur(const Image& src, Vec2 uv, float sigma_wanted, Axis axis) {
  const Vec2 d = blur_step(src, axis);
  const float sigma = std::max(sigma_wanted, 0.001f);
  const int radius = static_cast<int>(std::ceil(sigma * 3.0f));
  float sum[3] = {0.0f, 0.0f, 0.0f};
  float weight = 0.0f;
  for (int i = -radius; i <= radius; ++i) {
    const float w = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
    const float fi = static_cast<float>(i);
    const Rgba s = src.sample({uv.x + d.x * fi, uv.y + d.y * fi});
    sum[0] += w * s.r;
    sum[1] += w * s.g;
    sum[2] += w * s.b;
    weight += w;
  }
  return {sum[0] / weight, sum[1] / weight, sum[2] / weight, 1.0f};
}

// The bloom's blur is tinted pure red: it carries red alone.
inline Rgba bloom_blur(const Image& src, Vec2 uv, const BlurParams& p, Axis axis) {
  return {gaussian_blur(src, uv, p.sigma, axis).r, 0.0f, 0.0f, 1.0f};
}

// ScatterBlurParams: sigma.r, sigma.g, sigma.b, psf0 (scale, weight), psf1 (scale, weight).
inline Rgba halation_blur(const Image& src, Vec2 uv, const ScatterBlurParams& p, Axis axis) {
  const Vec2 d = blur_step(src, axis);
  auto gauss = [](float i, float s) {
    const float ss = std::max(s, 0.001f);
    return std::exp(-(i * i) / (2.0f * ss * ss));
  };
  const float sigma[3] = {std::max(p.sigma[0], 0.001f), std::max(p.sigma[1], 0.001f),
                          std::max(p.sigma[2], 0.001f)};
  const float sigma_max = std::max(std::max(sigma[0], sigma[1]), sigma[2]);
  const float scale_max = std::max(p.psf0[0], p.psf1[0]);
  const int radius = static_cast<int>(std::ceil(sigma_max * scale_max * 3.0f));
  float sum[3] = {0.0f, 0.0f, 0.0f};
  float weight[3] = {0.0f, 0.0f, 0.0f};
  for (int i = -radius; i <= radius; ++i) {
    const float fi = static_cast<float>(i);
    const Rgba s = src.sample({uv.x + d.x * fi, uv.y + d.y * fi});
    const float sv[3] = {s.r, s.g, s.b};
    for (int k = 0; k < 3; ++k) {
      const float w =
          p.psf0[1] * gauss(fi, sigma[k] * p.psf0[0]) + p.psf1[1] * gauss(fi, sigma[k] * p.psf1[0]);
      sum[k] += sv[k] * w;
      weight[k] += w;
    }
  }
  return {sum[0] / weight[0], sum[1] / weight[1], sum[2] / weight[2], 1.0f};
}

// CombineParams: amount, ring, pads.
inline Rgba halation_combine(const Image& base, const Image& scatter, const Image& core, Vec2 uv,
                             const CombineParams& p) {
  const Rgba b = base.sample(uv), s = scatter.sample(uv), c = core.sample(uv);
  auto ring = [&](float sv, float cv) { return std::max(sv - p.ring * cv, 0.0f); };
  return {b.r + p.amount * ring(s.r, c.r), b.g + p.amount * ring(s.g, c.g), b.b + p.amount * ring(s.b, c.b),
          1.0f};
}

// BlendParams: opacity, pads. The overlay is the bloom's blur, tinted red already.
inline Rgba bloom_blend(const Image& base, const Image& overlay, Vec2 uv, const BlendParams& p) {
  using detail::mix;
  const Rgba b = base.sample(uv);
  const Rgba o = overlay.sample(uv);
  auto screen = [&](float bv, float ov) { return mix(bv, 1.0f - (1.0f - bv) * (1.0f - ov), p.opacity); };
  return {screen(b.r, o.r), screen(b.g, o.g), screen(b.b, o.b), 1.0f};
}

// ---- lens and film-texture shaders -------------------------------------------------

// AberrationParams: offset, pads.
inline Rgba aberration(const Image& src, Vec2 uv, const AberrationParams& p) {
  const float dx = uv.x - 0.5f, dy = uv.y - 0.5f;
  const Vec2 uv_r{0.5f + dx * (1.0f + p.offset), 0.5f + dy * (1.0f + p.offset)};
  const Vec2 uv_b{0.5f + dx * (1.0f - p.offset), 0.5f + dy * (1.0f - p.offset)};
  return {src.sample(uv_r).r, src.sample(uv).g, src.sample(uv_b).b, 1.0f};
}

namespace detail {

inline float grain_hash(float px, float py) {
  float q[3] = {fract(px * 0.1031f), fract(py * 0.1031f), fract(px * 0.1031f)};
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& v : q) v = v + d;
  return fract((q[0] + q[1]) * q[2]);
}

inline void grain_octave(float cx, float cy, float saturation, float (&out)[3]) {
  const float r = grain_hash(cx + 0.0f, cy + 0.0f) * 2.0f - 1.0f;
  const float g = grain_hash(cx + 1.7f, cy + 3.1f) * 2.0f - 1.0f;
  const float b = grain_hash(cx + 5.3f, cy + 2.9f) * 2.0f - 1.0f;
  const float mono = (r + g + b) / 3.0f;
  out[0] = mix(mono, r, saturation);
  out[1] = mix(mono, g, saturation);
  out[2] = mix(mono, b, saturation);
}

inline void grain_noise(Vec2 pos, float t, float size, float saturation, float (&out)[3]) {
  const float scale = 1.0f / (1.0f + size);
  float sum[3] = {0.0f, 0.0f, 0.0f};
  float amp = 1.0f, freq = 1.0f, norm = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float jx = t * 71.7f, jy = t * 47.3f;
    const float shift = static_cast<float>(i) * 19.0f;
    const float cx = std::floor(pos.x * scale * freq) + jx + shift;
    const float cy = std::floor(pos.y * scale * freq) + jy + shift;
    float o[3];
    grain_octave(cx, cy, saturation, o);
    for (int k = 0; k < 3; ++k) sum[k] = sum[k] + o[k] * amp;
    norm = norm + amp;
    amp = amp * 0.5f;
    freq = freq * 2.0f;
  }
  for (int k = 0; k < 3; ++k) out[k] = sum[k] / norm;
}

}  // namespace detail

// GrainParams: size, saturation, time, iso.
inline Rgba grain(const Image& src, Vec2 uv, const GrainParams& p) {
  using namespace detail;
  const Rgba c = src.sample(uv);
  const float col[3] = {c.r, c.g, c.b};
  const Vec2 pos{uv.x * static_cast<float>(src.w), uv.y * static_cast<float>(src.h)};
  float n[3];
  grain_noise(pos, p.time, p.size, p.saturation, n);
  const float luma = clamp01(luma709(c.r, c.g, c.b));
  const float lw = mix(1.0f, 0.35f, std::sqrt(luma));
  const float strength = clamp01(p.iso / 3200.0f);
  float out[3];
  for (int k = 0; k < 3; ++k) {
    const float nk = n[k] * lw;
    const float o = col[k] > 0.5f ? 1.0f - 2.0f * (1.0f - col[k]) * (0.5f - nk * 0.5f)
                                  : 2.0f * col[k] * (0.5f + nk * 0.5f);
    out[k] = mix(col[k], o, strength);
  }
  return {out[0], out[1], out[2], 1.0f};
}

// VignetteParams: angle, aspect, pads.
inline Rgba vignette(const Image& src, Vec2 uv, const VignetteParams& p) {
  const Rgba c = src.sample(uv);
  const float dx = uv.x - 0.5f;
  const float dy = (uv.y - 0.5f) * p.aspect;
  const float dist = std::sqrt(dx * dx + dy * dy) * 2.0f;
  const float v = std::cos(std::min(dist * p.angle, static_cast<float>(3.14159265 * 0.5)));
  return {c.r * v * v, c.g * v * v, c.b * v * v, 1.0f};
}

// ShakeParams: amplitude, period1, period2, frame.
inline Rgba camera_shake(const Image& src, Vec2 uv, const ShakeParams& p) {
  const float dx = p.amplitude * std::sin(p.frame / p.period1);
  const float dy = p.amplitude * std::sin(p.frame / p.period2 + 1.3f);
  return src.sample({detail::clamp01(uv.x + dx), detail::clamp01(uv.y + dy)});
}

}  // namespace vesko::model
