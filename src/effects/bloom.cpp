#include "effects/bloom.h"

#include <cmath>

#include "effects/blur_cap.h"
#include "effects/record_math.h"
#include "effects/records.h"
#include "render_constants/render_constants.h"
#include "shaders/shader_sources.h"

namespace vesko::bloom {

bool enabled(const Params& p) { return !p.flag(kOff) && p.num(kAmount) > 0; }

BlurParams blur_params(const Params& p, const FrameInfo& f) {
  const RenderConstants& rc = render_constants();
  BlurParams r;
  r.sigma = cap_blur_sigma((p.num(kRadius) * rc.blurSigmaFactor) * reference_scale(f));
  return r;
}

BlendParams blend_params(const Params& p, const FrameInfo&) {
  BlendParams r;
  r.opacity = limited(p, kAmount);
  r.hue = kTintHue;
  r.tint = kTint;
  return r;
}

namespace {

// In f32 as the shader's blend_tint_hue works it out.
std::string call_for(const BlendParams& r) {
  const float turn = r.hue / 360.0f;
  const float h = (turn - std::floor(turn)) * 6.0f;
  const float i = std::floor(h), f = h - i;
  const float v = 1.0f, s = 1.0f;
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  const std::array<std::array<float, 3>, 6> by_sector = {
      {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}}};
  const auto& rgb = by_sector[static_cast<size_t>(static_cast<int>(i) % 6)];
  return "screen_blend_tinted({c}, f, {t0}, samp, {p}, vec3f(" + wgsl_float(rgb[0]) + ", " +
         wgsl_float(rgb[1]) + ", " + wgsl_float(rgb[2]) + "))";
}

}  // namespace

const EffectFunction kBlend{"screen_blend",
                            &shaders::screen_blend_wgsl,
                            "BlendParams",
                            false,
                            1,
                            false,
                            "screen_blend({c}, f, {t0}, samp, {p})",
                            fixed_call<BlendParams, call_for>};

}  // namespace vesko::bloom
