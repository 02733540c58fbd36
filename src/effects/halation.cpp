#include "effects/halation.h"

#include "effects/blur_cap.h"
#include "effects/record_math.h"
#include "render_constants/render_constants.h"
#include "shaders/shader_sources.h"

namespace vesko::halation {

// An effect runs unless switched off, and only with a strictly positive strength (so 0,
// -0 and NaN all leave it off).
bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0; }

// Only the JSON boolean false turns the threshold into a plain copy.
bool scatters_highlights(const Params& p) { return enabled(p) && p.flag(kHighlightsOnly); }
bool scatters_whole_image(const Params& p) { return enabled(p) && !p.flag(kHighlightsOnly); }

ThresholdParams threshold_params(const Params&, const FrameInfo&) {
  const RenderConstants& rc = render_constants();
  ThresholdParams r;
  r.low = rc.halationThreshold[0];
  r.high = rc.halationThreshold[1];
  return r;
}

ScatterBlurParams scatter_params(const Params& p, const FrameInfo& f) {
  const RenderConstants& rc = render_constants();
  const float base = (p.num(kRadius) * rc.blurSigmaFactor) * reference_scale(f);
  float sigma[3] = {
      base * rc.halationChannelSigma[0],
      base * rc.halationChannelSigma[1],
      base * rc.halationChannelSigma[2],
  };
  const auto& psf = rc.halationPsf;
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

const EffectFunction kThreshold{"threshold", &shaders::threshold_wgsl, "ThresholdParams", false, 0,
                                false,       "threshold({c}, {p})"};
namespace {
const EffectFunction kCombineAdded{"combine-added",
                                   &shaders::combine_wgsl,
                                   "CombineParams",
                                   true,
                                   2,
                                   false,
                                   "combine_added(f, {t0}, {t1}, samp, {p})"};
}  // namespace
const EffectFunction kCombine{"combine",
                              &shaders::combine_wgsl,
                              "CombineParams",
                              false,
                              2,
                              false,
                              "combine({c}, f, {t0}, {t1}, samp, {p})",
                              nullptr,
                              &kCombineAdded};

}  // namespace vesko::halation
