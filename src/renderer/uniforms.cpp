// Every formula below is written in the operation order the look is defined with, in
// f32 only. Contracting a product and a sum into one fused multiply-add would change
// the last bit of some records, so contraction is switched off for this file.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "renderer/uniforms.h"

#include <cmath>
#include <limits>
#include <string>

namespace vesko::uniforms {

namespace {

// The blur shaders loop over 2 * ceil(3 * sigma) + 1 taps with no bound of their own,
// and the sigmas follow user settings without an upper limit. A huge radius would stall
// the GPU for seconds per frame (or lose the device), so the writer caps the tap
// radius. Sigmas under the cap reach the shaders untouched.
constexpr int kMaxBlurRadius = 256;
// The largest f32 sigma whose radius ceil(sigma * 3) is still kMaxBlurRadius.
constexpr float kMaxBlurSigma = static_cast<float>(kMaxBlurRadius) / 3.0f;
static_assert(kMaxBlurSigma * 3.0f <= static_cast<float>(kMaxBlurRadius),
              "the capped sigma must not round up past the tap cap");

constexpr float kHalfPi = 1.5707964f;

// Every intermediate image is rgba16float, whose largest finite value is 65504; a
// larger result is stored as an infinity, which the next passes turn into NaN
// (inf - inf, inf x 0). A factor that scales colours on the way into such an image (an
// amount, an opacity, a mix weight far above 1) is held within this bound, so that
// with colours in 0..1 the pass and the passes after it (grain at most doubles its
// input) stay finite. At the bound the effect has long saturated to black or white,
// which is what the formula gives for any larger factor.
constexpr float kMaxColourFactor = 16384.0f;
// The bleach-bypass result goes through the sRGB-to-linear curve (a power of 2.4)
// before the next half-float image: 64 keeps it below about 20000 there.
constexpr float kMaxBleachBypass = 64.0f;

// Record values are finite. An infinite setting (a JSON number beyond the f32 range)
// or a product that overflows would otherwise let a shader decide pixels by IEEE
// special cases instead of by the formula; the largest finite value of the same sign
// keeps every product with a colour in 0..1 finite. A NaN can only come from zero
// times an infinite setting (or from an infinite hue), where every finite setting
// gives zero, so it becomes 0. Finite values pass unchanged.
float finite(float v) {
  constexpr float kMax = std::numeric_limits<float>::max();
  if (std::isnan(v)) return 0.0f;
  return std::fmax(-kMax, std::fmin(v, kMax));
}

template <size_t N>
std::array<float, N> finite(std::array<float, N> record) {
  for (float& v : record) v = finite(v);
  return record;
}

float bounded(float v, float limit) { return std::fmax(-limit, std::fmin(finite(v), limit)); }

float colour_factor(float v) { return bounded(v, kMaxColourFactor); }

struct Derived {
  uint32_t hw;
  uint32_t hh;
  float scale;
};

Derived derive(const RenderConstants& rc, const FrameInfo& f) {
  Derived d{};
  d.hw = f.width / 2 > 1 ? f.width / 2 : 1;
  d.hh = f.height / 2 > 1 ? f.height / 2 : 1;
  d.scale = f.height == 0 ? 1.0f : static_cast<float>(f.height) / rc.referenceHeight;
  return d;
}

float cap_blur_sigma(float sigma) {
  // The comparison is false for NaN, which has no defined loop length on the GPU.
  return sigma <= kMaxBlurSigma ? sigma : kMaxBlurSigma;
}

// The scatter shader's radius is ceil((max sigma * max psf scale) * 3), evaluated
// in f32 exactly like this.
bool scatter_within_cap(const float (&sigma)[3], float scale_max) {
  float smax = sigma[0];
  if (sigma[1] > smax) smax = sigma[1];
  if (sigma[2] > smax) smax = sigma[2];
  return (smax * scale_max) * 3.0f <= static_cast<float>(kMaxBlurRadius);
}

// Scales all three sigmas down by one factor, so the channel ratios (red widest, blue
// narrowest) survive and the widest kernel reaches exactly the tap cap.
void cap_scatter_sigmas(float (&sigma)[3], float scale_max) {
  // Only a positive finite scale can be capped through the sigmas; the built-in
  // constants always give one.
  if (!(scale_max > 0.0f) || std::isinf(scale_max)) return;
  // A NaN sigma has no defined radius: treat it as unbounded so it lands on the cap.
  for (float& s : sigma) {
    if (std::isnan(s)) s = std::numeric_limits<float>::infinity();
  }
  if (scatter_within_cap(sigma, scale_max)) return;

  // Largest sigma that keeps the radius at the cap once multiplied by scale_max.
  float allowed = kMaxBlurSigma / scale_max;
  while ((allowed * scale_max) * 3.0f > static_cast<float>(kMaxBlurRadius)) {
    allowed = std::nextafter(allowed, 0.0f);
  }
  float smax = sigma[0];
  if (sigma[1] > smax) smax = sigma[1];
  if (sigma[2] > smax) smax = sigma[2];
  float factor = std::isinf(smax) ? 0.0f : allowed / smax;

  const float original[3] = {sigma[0], sigma[1], sigma[2]};
  for (int tries = 0; tries < 64; ++tries) {
    for (int i = 0; i < 3; ++i) {
      const float s = original[i];
      // Zero and negative sigmas act as 0.001 in the shader; they stay as they are.
      if (!(s > 0.0f)) {
        sigma[i] = s;
      } else if (std::isinf(s)) {
        sigma[i] = allowed;
      } else {
        sigma[i] = s * factor;
      }
    }
    if (scatter_within_cap(sigma, scale_max)) return;
    factor = std::nextafter(factor, 0.0f);
  }
}

}  // namespace

Rgb hue_to_rgb(float hue) {
  float h = std::fmod(hue, 360.0f);
  if (h < 0.0f) h = h + 360.0f;
  const float h6 = h / 60.0f;
  const float x = 1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f);
  // h6 lies in [0, 6] or is NaN (an infinite hue), so the truncation is defined.
  const int sector = std::isnan(h6) ? 0 : static_cast<int>(h6);
  switch (sector) {
    case 0: return {1.0f, x, 0.0f};
    case 1: return {x, 1.0f, 0.0f};
    case 2: return {0.0f, 1.0f, x};
    case 3: return {0.0f, x, 1.0f};
    case 4: return {x, 0.0f, 1.0f};
    default: return {1.0f, 0.0f, x};  // 5, or 6 when h rounds up to 360
  }
}

Record48 neutral_color_params() {
  return {1.0f, 0.0f, 1.0f, 1.0f, 6500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

Record48 color_params(const Params& p, const RenderConstants& rc) {
  if (p.flag("no-color-settings", false)) return neutral_color_params();

  const float fade = p.num("fade", 0.0f);
  const float contrast = p.num("contrast", 1.0f);
  const float exposure = p.num("exposure", 0.0f);
  const float sat = p.num("subtractive-sat", 1.0f);
  const float rich = p.num("richness", 1.0f);
  const float hi = p.num("highlights", 0.0f);
  const float wb = p.num("white-balance", 6500.0f);
  const float tint = p.num("tint", 0.0f);
  const float bleach = p.num("bleach-bypass", 0.0f);

  // An unknown name (including "neutral") gives the plain grey lift.
  float hue = 0.0f;
  float s = 0.0f;
  const std::string name = p.text("fade-color", "neutral");
  if (auto it = rc.fadeColorHues.find(name); it != rc.fadeColorHues.end()) {
    hue = it->second;
    s = rc.fadeTintStrength;
  }
  const Rgb c = hue_to_rgb(hue);
  const float k = fade * 0.05f;

  return finite(Record48{
      (1.0f - fade) * contrast,
      exposure * 0.1f,
      sat * rich,
      hi * (-0.5f) + 1.0f,
      // The shader takes the logarithm of kelvin / 100; below 0 that is NaN, at 0 it
      // gives the same fully red balance that the lowest positive temperatures give.
      std::fmax(wb, 0.0f),
      tint / 100.0f,
      bounded(bleach, kMaxBleachBypass),
      0.0f,
      k * (s * (c.r - 1.0f) + 1.0f),
      k * (s * (c.g - 1.0f) + 1.0f),
      k * (s * (c.b - 1.0f) + 1.0f),
      0.0f,
  });
}

Record16 threshold_params(const RenderConstants& rc) {
  return {rc.halationThreshold[0], rc.halationThreshold[1], 0.0f, 0.0f};
}

Record16 identity_blur_params() { return {0.0f, 0.0f, 0.001f, 0.0f}; }

Record48 scatter_params(const Params& p, const RenderConstants& rc, const FrameInfo& f,
                        bool horizontal) {
  const Derived d = derive(rc, f);
  const float base = (p.num("halation-radius", 4.0f) * rc.blurSigmaFactor) * d.scale;
  float sigma[3] = {
      base * rc.halationChannelSigma[0],
      base * rc.halationChannelSigma[1],
      base * rc.halationChannelSigma[2],
  };
  const auto& psf = rc.halationPsf;
  const float scale_max = psf[0][0] > psf[1][0] ? psf[0][0] : psf[1][0];
  cap_scatter_sigmas(sigma, scale_max);

  const float dx = horizontal ? 1.0f / static_cast<float>(d.hw) : 0.0f;
  const float dy = horizontal ? 0.0f : 1.0f / static_cast<float>(d.hh);
  return {
      dx,       dy,        0.0f,     0.0f,       //
      sigma[0], sigma[1],  sigma[2], 0.0f,       //
      psf[0][0], psf[0][1], psf[1][0], psf[1][1],
  };
}

Record16 combine_params(const Params& p, const RenderConstants& rc) {
  return {colour_factor(p.num("halation-amount", 0.25f)), rc.halationRing, 0.0f, 0.0f};
}

Record16 aberration_params(const Params& p) {
  return finite(Record16{p.num("aberration", 0.3f) * 0.02f, 0.0f, 0.0f, 0.0f});
}

Record16 bloom_blur_params(const Params& p, const RenderConstants& rc, const FrameInfo& f,
                           bool horizontal) {
  const Derived d = derive(rc, f);
  const float sigma =
      cap_blur_sigma((p.num("bloom-radius", 10.0f) * rc.blurSigmaFactor) * d.scale);
  const float dx = horizontal ? 1.0f / static_cast<float>(d.hw) : 0.0f;
  const float dy = horizontal ? 0.0f : 1.0f / static_cast<float>(d.hh);
  return {dx, dy, sigma, 0.0f};
}

Record16 blend_params(const Params& p) {
  // Hue 0 with tint 1 is fixed: the bloom tints its blurred copy pure red.
  return {colour_factor(p.num("bloom-amount", 0.25f)), 0.0f, 1.0f, 0.0f};
}

Record16 grain_params(const Params& p, const FrameInfo& f) {
  float size = p.num("grain-size", 0.0f);
  // The shader scales its lattice by 1 / (1 + size): -1 divides by zero and anything
  // below flips the lattice, so such sizes fall back to the default.
  if (size <= -1.0f) size = 0.0f;
  // The saturation scales the noise, which the shader adds to colours.
  return finite(Record16{size, colour_factor(p.num("grain-saturation", 0.3f)),
                         static_cast<float>(f.frame_index), p.num("grain-iso", 400.0f)});
}

Record16 vignette_params(const Params& p) {
  return finite(Record16{p.num("vignette-amount", 0.25f) * kHalfPi,
                         p.num("vignette-size", 0.25f) * (-0.5f) + 1.0f, 0.0f, 0.0f});
}

Record16 colorspace_params(bool to_srgb) {
  return {to_srgb ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
}

Record48 color_wheels_params(const Params& p) {
  return finite(Record48{
      p.num("lift-r", 0.0f),  p.num("lift-g", 0.0f),  p.num("lift-b", 0.0f),  0.0f,
      p.num("gamma-r", 1.0f), p.num("gamma-g", 1.0f), p.num("gamma-b", 1.0f), 0.0f,
      p.num("gain-r", 1.0f),  p.num("gain-g", 1.0f),  p.num("gain-b", 1.0f),  0.0f,
  });
}

Record48 split_tone_params(const Params& p) {
  const float amount = p.num("split-tone-amount", 0.0f);
  const Rgb sc = hue_to_rgb(p.num("split-tone-shadow-hue", 30.0f));
  const float sm = ((sc.r + sc.g) + sc.b) / 3.0f;
  const Rgb hc = hue_to_rgb(p.num("split-tone-highlight-hue", 210.0f));
  const float hm = ((hc.r + hc.g) + hc.b) / 3.0f;
  const float ks = 0.3f;
  const float kh = p.num("split-tone-highlight-strength", 0.5f) * 0.3f;
  // Red, blue, green: the field order of the shader's record. The amount field is
  // the weight of a mix with the original colour when neutrals are protected.
  return finite(Record48{
      ((sc.r - sm) * amount) * ks,
      ((sc.b - sm) * amount) * ks,
      ((sc.g - sm) * amount) * ks,
      0.0f,
      ((hc.r - hm) * amount) * kh,
      ((hc.b - hm) * amount) * kh,
      ((hc.g - hm) * amount) * kh,
      0.0f,
      p.num("split-tone-pivot", 0.3f) * (-0.1f),
      colour_factor(amount),
      p.flag("split-tone-protect-neutrals", false) ? 1.0f : 0.0f,
      0.0f,
  });
}

Record16 shake_params(const Params& p, const FrameInfo& f) {
  const float amount = p.num("camera-shake-amount", 0.25f);
  const float rate = p.num("camera-shake-rate", 0.5f);
  const float q = 30.0f / (rate + 0.01f);
  // The shader divides by both periods; the floor of 1 (NaN included) keeps them sane.
  const float period1 = (std::isnan(q) || q < 1.0f) ? 1.0f : q;
  return finite(Record16{(amount * 3.0f) / static_cast<float>(f.width), period1, 1.3f * period1,
                         static_cast<float>(f.frame_index)});
}

bool color_wheels_active(const Params& p) {
  struct Wheel {
    const char* name;
    float neutral;
  };
  static constexpr Wheel kWheels[] = {
      {"lift-r", 0.0f},  {"lift-g", 0.0f},  {"lift-b", 0.0f},
      {"gamma-r", 1.0f}, {"gamma-g", 1.0f}, {"gamma-b", 1.0f},
      {"gain-r", 1.0f},  {"gain-g", 1.0f},  {"gain-b", 1.0f},
  };
  for (const Wheel& w : kWheels) {
    // != is true for NaN, which therefore counts as a change.
    if (p.num(w.name, w.neutral) != w.neutral) return true;
  }
  return false;
}

}  // namespace vesko::uniforms
