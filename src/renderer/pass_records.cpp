/*
 * Turns a pass into the floats of its uniform record for one frame: a switch picks the maker in
 * uniforms, and a small template copies the float array that maker returns into a fixed 12-float
 * PassRecord, with its length as count.
 */
#include "renderer/pass_records.h"

#include <algorithm>

namespace vesko {
namespace {

// N is taken from the array the maker returns; count then tells the writer how many leading floats
// of values to send.
template <size_t N>
PassRecord from(const std::array<float, N>& record) {
  PassRecord r;
  std::copy(record.begin(), record.end(), r.values.begin());
  r.count = N;
  return r;
}

}  // namespace

PassRecord pass_record(Pass pass, const Params& p, const uniforms::FrameInfo& f) {
  using namespace uniforms;
  switch (pass) {
    case Pass::Grade:
      // Checking the flag here, before color_params, gives the neutral record without any call to
      // render_constants().
      if (p.flag("no-color-settings", false)) return from(neutral_color_params());
      return from(color_params(p, render_constants()));
    case Pass::HalationThreshold: return from(threshold_params(render_constants()));
    case Pass::HalationCopy:
    case Pass::BloomCopy: return from(identity_blur_params());
    case Pass::ScatterH: return from(scatter_params(p, render_constants(), f, true));
    case Pass::ScatterV: return from(scatter_params(p, render_constants(), f, false));
    case Pass::Combine: return from(combine_params(p, render_constants()));
    case Pass::Aberration: return from(aberration_params(p));
    case Pass::BloomBlurH: return from(bloom_blur_params(p, render_constants(), f, true));
    case Pass::BloomBlurV: return from(bloom_blur_params(p, render_constants(), f, false));
    case Pass::Blend: return from(blend_params(p));
    case Pass::Grain: return from(grain_params(p, f));
    case Pass::Vignette: return from(vignette_params(p));
    case Pass::ColorWheels: return from(color_wheels_params(p));
    case Pass::SplitTone: return from(split_tone_params(p));
    case Pass::Shake: return from(shake_params(p, f));
    case Pass::Lut:
    case Pass::ToLinear:
    case Pass::ToSrgb:
    case Pass::Output: return {};
  }
  // Reached only for a pass value that no case names; it too gives count 0.
  return {};
}

}  // namespace vesko
