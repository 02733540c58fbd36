/*
 * Turns the shake settings into a record made again each frame, because it carries the frame
 * counter, and describes the one pass that calls the WGSL camera_shake function on the source
 * texture.
 */
#include "effects/camera_shake.h"

#include <cmath>

#include "effects/record_math.h"
#include "shaders/shader_sources.h"

namespace vesko::camera_shake {

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0.0f; }

ShakeParams shake_params(const Params& p, const FrameInfo& f) {
  const float amount = p.num(kAmount);
  const float rate = p.num(kRate);
  // Example: the default rate 0.5 gives 30 / 0.51 ≈ 58.8 frames for the first period and 76.5 for
  // the second; rates above about 30 hit the floor of 1.
  const float q = 30.0f / (rate + 0.01f);
  // The shader divides by both periods; the floor of 1 (NaN included) keeps them sane.
  const float period1 = (std::isnan(q) || q < 1.0f) ? 1.0f : q;
  ShakeParams r;
  // The amplitude is a fraction of the frame width: amount 0.25 on a 1920-wide frame gives 0.75 /
  // 1920.
  r.amplitude = (amount * 3.0f) / static_cast<float>(f.width);
  r.period1 = period1;
  r.period2 = 1.3f * period1;
  r.frame = static_cast<float>(f.frame_index);
  return finite(r);
}

namespace {

constexpr FrameValue kOffset{"ShakeOffset", "shake_offset", "camera_shake_at({src}, samp, f, {p}.offset)"};

constexpr PassRow kPasses[] = {
    function_pass("camera-shake", kFunction, record_of<shake_params>()).every_frame()};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "camera_shake";
  f.library = &shaders::camera_shake_wgsl;
  f.record_type = "ShakeParams";
  f.reads_source = true;
  f.call = "camera_shake({src}, samp, f, {p})";
  f.frame_value = &kOffset;
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "camera-shake";
  e.group = "Camera";
  e.enabled = enabled;
  e.settings = kSettings;
  e.off = &kOff;
  e.passes = kPasses;
  return e;
}();

}  // namespace vesko::camera_shake
