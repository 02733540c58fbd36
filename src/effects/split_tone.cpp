/*
 * Turns the split-tone settings into the shader's record and describes the effect's single pass.
 * Each hue becomes a colour whose channel mean is subtracted, so the tint moves channels against
 * each other without lifting their average. The tint is then scaled by the amount and a strength.
 */
#include "effects/split_tone.h"

#include "effects/record_math.h"
#include "shaders/shader_sources.h"

namespace vesko::split_tone {

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0.0f; }

SplitToneParams split_tone_params(const Params& p, const FrameInfo&) {
  const float amount = p.num(kAmount);
  const Rgb sc = hue_to_rgb(p.num(kShadowHue));
  const float sm = ((sc.r + sc.g) + sc.b) / 3.0f;
  const Rgb hc = hue_to_rgb(p.num(kHighlightHue));
  const float hm = ((hc.r + hc.g) + hc.b) / 3.0f;
  // Shadows weigh a fixed 0.3 and highlights 0.3 × highlight strength, which is 0.15 at the
  // default 0.5.
  const float ks = 0.3f;
  const float kh = p.num(kHighlightStrength) * 0.3f;
  // The amount field is the weight of a mix with the original colour when neutrals
  // are protected.
  SplitToneParams r;
  r.shadowR = ((sc.r - sm) * amount) * ks;
  r.shadowB = ((sc.b - sm) * amount) * ks;
  r.shadowG = ((sc.g - sm) * amount) * ks;
  r.highlightR = ((hc.r - hm) * amount) * kh;
  r.highlightB = ((hc.b - hm) * amount) * kh;
  r.highlightG = ((hc.g - hm) * amount) * kh;
  // The default pivot 0.3 gives midR −0.03.
  r.midR = p.num(kPivot) * (-0.1f);
  // Only the stored amount is clamped to the limits; the tints above use the amount unclamped.
  r.amount = limited(amount, kAmount.limits);
  r.protectNeutrals = p.flag(kProtectNeutrals) ? 1.0f : 0.0f;
  return finite(r);
}

namespace {

constexpr PassRow kPasses[] = {function_pass("split-tone", kFunction, record_of<split_tone_params>())};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "split_tone";
  f.library = &shaders::split_tone_wgsl;
  f.record_type = "SplitToneParams";
  f.call = "split_tone({c}, {p})";
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "split-tone";
  e.group = "Toning";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  return e;
}();

}  // namespace vesko::split_tone
