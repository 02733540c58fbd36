/*
 * Builds halation's passes. A threshold or a plain downsampling copy fills HalfC, a two-axis blur
 * goes HalfC→HalfB→HalfA, and the combine reads HalfA and HalfC onto the current image. The record
 * makers read the render constants. blur_params scales the radius to the frame and caps the
 * sigmas, and blur_weights turns that same record into the weights of each axis. Which first pass
 * runs is chosen by the highlights-only flag.
 */
#include "effects/halation.h"

#include "effects/blur_cap.h"
#include "effects/downsample.h"
#include "effects/record_math.h"
#include "render_constants/render_constants.h"
#include "shaders/shader_sources.h"

namespace vesko::halation {

// An effect runs unless switched off, and only with a strictly positive strength (so 0,
// -0 and NaN all leave it off).
bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0; }

ThresholdParams threshold_params(const Params&, const FrameInfo&) {
  const RenderConstants& rc = render_constants();
  ThresholdParams r;
  r.low = rc.halationThreshold[0];
  r.high = rc.halationThreshold[1];
  return r;
}

ScatterBlurParams blur_params(const Params& p, const FrameInfo& f) {
  const RenderConstants& rc = render_constants();
  // The factors are multiplied in this order, in f32, because the order of operations sets the
  // last bit of the record; each channel then scales the same base.
  const float base = (p.num(kRadius) * rc.blurSigmaFactor) * reference_scale(f);
  float sigma[3] = {
      base * rc.halationChannelSigma[0],
      base * rc.halationChannelSigma[1],
      base * rc.halationChannelSigma[2],
  };
  const auto& psf = rc.halationPsf;
  // psf[i][0] is each Gaussian's scale, so the cap is given the wider of the two.
  const float scale_max = psf[0][0] > psf[1][0] ? psf[0][0] : psf[1][0];
  cap_scatter_sigmas(sigma, scale_max);

  ScatterBlurParams r;
  r.sigma = {sigma[0], sigma[1], sigma[2]};
  r.psf0 = {psf[0][0], psf[0][1]};
  r.psf1 = {psf[1][0], psf[1][1]};
  return r;
}

CombineParams combine_params(const Params& p, const FrameInfo&) {
  CombineParams r;
  r.amount = limited(p, kAmount);
  r.ring = render_constants().halationRing;
  return r;
}

namespace {

// Where the blur starts when the halation runs: from the highlights above the threshold,
// or from the whole image. Only the JSON boolean false turns the threshold into a plain
// copy.
bool scatters_highlights(const Params& p) { return enabled(p) && p.flag(kHighlightsOnly); }
// While the effect is enabled, this rule and scatters_highlights are complementary, so exactly one
// of threshold and copy fills HalfC.
bool scatters_whole_image(const Params& p) { return enabled(p) && !p.flag(kHighlightsOnly); }

// Reads the blur rows' record; a record of any other type makes get throw.
BlurWeights blur_weights(const EffectRecord& record) {
  const auto r = record.get<ScatterBlurParams>();
  return two_gaussian_weights(r.sigma, r.psf0, r.psf1);
}

// The combine as an addition only, for a pass that blends onto the current image. It reads the
// source itself, so it can only be the first effect of a pass.
const EffectFunction kCombineAdded = [] {
  EffectFunction f;
  f.name = "halation_combine_added";
  f.library = &shaders::halation_wgsl;
  f.record_type = "CombineParams";
  f.reads_source = true;
  f.textures = 2;
  f.call = "halation_combine_added(f, {t0}, {t1}, samp, {p})";
  return f;
}();

using I = ImageRole;
// HalfC is left untouched by both blur steps, so the combine still finds the unblurred start there
// as its second texture.
constexpr PassRow kPasses[] = {
    function_pass("halation-threshold", kThreshold, record_of<threshold_params>())
        .into(I::HalfC)
        .when(scatters_highlights),
    function_pass("halation-copy", downsample::kFunction).into(I::HalfC).when(scatters_whole_image),
    blur_pass("halation-blur-h", Axis::Horizontal, I::HalfC, I::HalfB, record_of<blur_params>()),
    blur_pass("halation-blur-v", Axis::Vertical, I::HalfB, I::HalfA, record_of<blur_params>()),
    function_pass("halation-combine", kCombine, record_of<combine_params>()).reading(I::HalfA, I::HalfC),
};

}  // namespace

const EffectFunction kThreshold = [] {
  EffectFunction f;
  f.name = "halation_threshold";
  f.library = &shaders::halation_wgsl;
  f.record_type = "ThresholdParams";
  f.call = "halation_threshold({c}, {p})";
  return f;
}();

const EffectFunction kCombine = [] {
  EffectFunction f;
  f.name = "halation_combine";
  f.library = &shaders::halation_wgsl;
  f.record_type = "CombineParams";
  f.textures = 2;
  f.call = "halation_combine({c}, f, {t0}, {t1}, samp, {p})";
  f.added = &kCombineAdded;
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "halation";
  e.group = "Film texture";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  e.linear_light = true;
  e.blur_weights = blur_weights;
  return e;
}();

}  // namespace vesko::halation
