#include "renderer/frame_plan.h"

#include "renderer/uniforms.h"

namespace vesko {

std::vector<Pass> plan_frame(const Params& p, bool has_lut) {
  std::vector<Pass> plan;
  if (has_lut) plan.push_back(Pass::Lut);
  plan.push_back(Pass::Grade);

  const bool linear = p.halation_enabled() || p.aberration_enabled() || p.bloom_enabled() ||
                      p.grain_enabled() || p.vignette_enabled();
  if (linear) plan.push_back(Pass::ToLinear);
  if (p.halation_enabled()) {
    // Only the JSON boolean false turns the threshold into a plain copy.
    const bool highlights_only = p.flag("halation-highlights-only", true);
    plan.insert(plan.end(), {highlights_only ? Pass::HalationThreshold : Pass::HalationCopy,
                             Pass::ScatterH, Pass::ScatterV, Pass::Combine});
  }
  if (p.aberration_enabled()) plan.push_back(Pass::Aberration);
  if (p.bloom_enabled()) {
    plan.insert(plan.end(), {Pass::BloomCopy, Pass::BloomBlurH, Pass::BloomBlurV, Pass::Blend});
  }
  if (p.grain_enabled()) plan.push_back(Pass::Grain);
  if (p.vignette_enabled()) plan.push_back(Pass::Vignette);
  if (linear) plan.push_back(Pass::ToSrgb);

  if (!p.flag("no-color-wheels", false) && uniforms::color_wheels_active(p)) {
    plan.push_back(Pass::ColorWheels);
  }
  // A NaN amount compares false, so the pass is skipped.
  if (!p.flag("no-split-tone", false) && p.num("split-tone-amount", 0.0f) > 0.0f) {
    plan.push_back(Pass::SplitTone);
  }
  if (!p.flag("no-camera-shake", false) && p.num("camera-shake-amount", 0.25f) > 0.0f) {
    plan.push_back(Pass::Shake);
  }
  plan.push_back(Pass::Output);
  return plan;
}

}  // namespace vesko
