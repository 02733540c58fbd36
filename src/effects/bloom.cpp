/*
 * Builds bloom's four passes: a half-size copy, a horizontal and a vertical Gaussian blur between
 * the two half-size images, and a blend that lays the blurred result over the picture. The blur
 * records carry only a sigma, from which blur_weights makes the taps; the blend record carries the
 * amount as its opacity.
 */
#include "effects/bloom.h"

#include "effects/blur_cap.h"
#include "effects/downsample.h"
#include "effects/record_math.h"
#include "render_constants/render_constants.h"
#include "shaders/shader_sources.h"

namespace vesko::bloom {

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0; }

BlurParams blur_params(const Params& p, const FrameInfo& f) {
  const RenderConstants& rc = render_constants();
  BlurParams r;
  // The radius becomes a sigma scaled to the frame height, then capped so the kernel stays within
  // kMaxBlurRadius taps each side.
  r.sigma = cap_blur_sigma((p.num(kRadius) * rc.blurSigmaFactor) * reference_scale(f));
  return r;
}

BlendParams blend_params(const Params& p, const FrameInfo&) {
  BlendParams r;
  r.opacity = limited(p, kAmount);
  return r;
}

namespace {

// The blend tints the blurred copy pure red, which multiplies green and blue by 0, so
// the blur steps carry red alone.
BlurWeights blur_weights(const EffectRecord& record) {
  BlurWeights weights = gaussian_weights(record.get<BlurParams>().sigma);
  weights.red_only = true;
  return weights;
}

using I = ImageRole;
constexpr PassRow kPasses[] = {
    function_pass("bloom-copy", downsample::kFunction).into(I::HalfA),
    blur_pass("bloom-blur-h", Axis::Horizontal, I::HalfA, I::HalfB, record_of<blur_params>()),
    blur_pass("bloom-blur-v", Axis::Vertical, I::HalfB, I::HalfA, record_of<blur_params>()),
    function_pass("bloom-blend", kBlend, record_of<blend_params>()).reading(I::HalfA),
};

}  // namespace

const EffectFunction kBlend = [] {
  EffectFunction f;
  f.name = "bloom_blend";
  f.library = &shaders::bloom_wgsl;
  f.record_type = "BlendParams";
  f.textures = 1;
  f.call = "bloom_blend({c}, f, {t0}, samp, {p})";
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "bloom";
  e.group = "Lens";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  e.linear_light = true;
  e.blur_weights = blur_weights;
  return e;
}();

}  // namespace vesko::bloom
