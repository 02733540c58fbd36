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
#include <cstring>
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

// Every field of a record made finite.
template <typename Record>
Record finite(Record record) {
  static_assert(sizeof(Record) % sizeof(float) == 0, "records hold floats only");
  std::array<float, sizeof(Record) / sizeof(float)> values;
  std::memcpy(values.data(), &record, sizeof record);
  for (float& v : values) v = finite(v);
  std::memcpy(static_cast<void*>(&record), values.data(), sizeof record);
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
  d.hw = half_size(f.width);
  d.hh = half_size(f.height);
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

ColorParams neutral_color_params() {
  ColorParams r;
  r.contrast = 1.0f;
  r.saturation = 1.0f;
  r.gamma = 1.0f;
  r.whiteBalance = 6500.0f;
  return r;
}

ColorParams color_params(const Params& p, const RenderConstants& rc) {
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

  ColorParams r;
  r.contrast = (1.0f - fade) * contrast;
  r.brightness = exposure * 0.1f;
  r.saturation = sat * rich;
  r.gamma = hi * (-0.5f) + 1.0f;
  // The shader takes the logarithm of kelvin / 100; below 0 that is NaN, at 0 it gives
  // the same fully red balance that the lowest positive temperatures give.
  r.whiteBalance = std::fmax(wb, 0.0f);
  r.tint = tint / 100.0f;
  r.bleachBypass = bounded(bleach, kMaxBleachBypass);
  r.liftR = k * (s * (c.r - 1.0f) + 1.0f);
  r.liftG = k * (s * (c.g - 1.0f) + 1.0f);
  r.liftB = k * (s * (c.b - 1.0f) + 1.0f);
  return finite(r);
}

ThresholdParams threshold_params(const RenderConstants& rc) {
  ThresholdParams r;
  r.low = rc.halationThreshold[0];
  r.high = rc.halationThreshold[1];
  return r;
}

BlurParams identity_blur_params() {
  BlurParams r;
  r.sigma = 0.001f;
  return r;
}

ScatterBlurParams scatter_params(const Params& p, const RenderConstants& rc, const FrameInfo& f,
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

  ScatterBlurParams r;
  r.dir = {horizontal ? 1.0f / static_cast<float>(d.hw) : 0.0f,
           horizontal ? 0.0f : 1.0f / static_cast<float>(d.hh)};
  r.sigma = {sigma[0], sigma[1], sigma[2], 0.0f};
  r.psf0 = {psf[0][0], psf[0][1]};
  r.psf1 = {psf[1][0], psf[1][1]};
  return r;
}

CombineParams combine_params(const Params& p, const RenderConstants& rc) {
  CombineParams r;
  r.amount = colour_factor(p.num(setting::kHalationAmount));
  r.ring = rc.halationRing;
  return r;
}

AberrationParams aberration_params(const Params& p) {
  AberrationParams r;
  r.offset = p.num(setting::kAberration) * 0.02f;
  return finite(r);
}

BlurParams bloom_blur_params(const Params& p, const RenderConstants& rc, const FrameInfo& f,
                             bool horizontal) {
  const Derived d = derive(rc, f);
  const float sigma = cap_blur_sigma((p.num("bloom-radius", 10.0f) * rc.blurSigmaFactor) * d.scale);
  BlurParams r;
  r.direction = {horizontal ? 1.0f / static_cast<float>(d.hw) : 0.0f,
                 horizontal ? 0.0f : 1.0f / static_cast<float>(d.hh)};
  r.sigma = sigma;
  return r;
}

BlendParams blend_params(const Params& p) {
  // Hue 0 with tint 1 is fixed: the bloom tints its blurred copy pure red.
  BlendParams r;
  r.opacity = colour_factor(p.num(setting::kBloomAmount));
  r.hue = 0.0f;
  r.tint = 1.0f;
  return r;
}

GrainParams grain_params(const Params& p, const FrameInfo& f) {
  float size = p.num("grain-size", 0.0f);
  // The shader scales its lattice by 1 / (1 + size): -1 divides by zero and anything
  // below flips the lattice, so such sizes fall back to the default.
  if (size <= -1.0f) size = 0.0f;
  // The saturation scales the noise, which the shader adds to colours.
  GrainParams r;
  r.size = size;
  r.saturation = colour_factor(p.num("grain-saturation", 0.3f));
  r.time = static_cast<float>(f.frame_index);
  r.iso = p.num(setting::kGrainIso);
  return finite(r);
}

VignetteParams vignette_params(const Params& p) {
  VignetteParams r;
  r.angle = p.num(setting::kVignetteAmount) * kHalfPi;
  r.aspect = p.num("vignette-size", 0.25f) * (-0.5f) + 1.0f;
  return finite(r);
}

ColorspaceParams colorspace_params(bool to_srgb) {
  ColorspaceParams r;
  r.direction = to_srgb ? 1.0f : 0.0f;
  return r;
}

ColorWheelsParams color_wheels_params(const Params& p) {
  using namespace setting;
  ColorWheelsParams r;
  r.liftR = p.num(kLiftR);
  r.liftG = p.num(kLiftG);
  r.liftB = p.num(kLiftB);
  r.gammaR = p.num(kGammaR);
  r.gammaG = p.num(kGammaG);
  r.gammaB = p.num(kGammaB);
  r.gainR = p.num(kGainR);
  r.gainG = p.num(kGainG);
  r.gainB = p.num(kGainB);
  return finite(r);
}

SplitToneParams split_tone_params(const Params& p) {
  const float amount = p.num(setting::kSplitToneAmount);
  const Rgb sc = hue_to_rgb(p.num("split-tone-shadow-hue", 30.0f));
  const float sm = ((sc.r + sc.g) + sc.b) / 3.0f;
  const Rgb hc = hue_to_rgb(p.num("split-tone-highlight-hue", 210.0f));
  const float hm = ((hc.r + hc.g) + hc.b) / 3.0f;
  const float ks = 0.3f;
  const float kh = p.num("split-tone-highlight-strength", 0.5f) * 0.3f;
  // The amount field is the weight of a mix with the original colour when neutrals
  // are protected.
  SplitToneParams r;
  r.shadowR = ((sc.r - sm) * amount) * ks;
  r.shadowB = ((sc.b - sm) * amount) * ks;
  r.shadowG = ((sc.g - sm) * amount) * ks;
  r.highlightR = ((hc.r - hm) * amount) * kh;
  r.highlightB = ((hc.b - hm) * amount) * kh;
  r.highlightG = ((hc.g - hm) * amount) * kh;
  r.midR = p.num("split-tone-pivot", 0.3f) * (-0.1f);
  r.amount = colour_factor(amount);
  r.protectNeutrals = p.flag("split-tone-protect-neutrals", false) ? 1.0f : 0.0f;
  return finite(r);
}

ShakeParams shake_params(const Params& p, const FrameInfo& f) {
  const float amount = p.num(setting::kCameraShakeAmount);
  const float rate = p.num("camera-shake-rate", 0.5f);
  const float q = 30.0f / (rate + 0.01f);
  // The shader divides by both periods; the floor of 1 (NaN included) keeps them sane.
  const float period1 = (std::isnan(q) || q < 1.0f) ? 1.0f : q;
  ShakeParams r;
  r.amplitude = (amount * 3.0f) / static_cast<float>(f.width);
  r.period1 = period1;
  r.period2 = 1.3f * period1;
  r.frame = static_cast<float>(f.frame_index);
  return finite(r);
}

bool color_wheels_active(const Params& p) {
  using namespace setting;
  for (const NumSetting& wheel :
       {kLiftR, kLiftG, kLiftB, kGammaR, kGammaG, kGammaB, kGainR, kGainG, kGainB}) {
    // The defaults are neutral. != is true for NaN, which therefore counts as a change.
    if (p.num(wheel) != wheel.def) return true;
  }
  return false;
}

}  // namespace vesko::uniforms
