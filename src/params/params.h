#pragma once
// The map of effect settings from the init message, and the rules every other
// module uses to read a setting.
#include <string>
#include <string_view>

#include "json/value.h"

namespace vesko {

// A number setting and its default, for the settings that more than one module reads
// (whether an effect runs, and its record), so the default is written once.
struct NumSetting {
  std::string_view name;
  float def;
};

namespace setting {
inline constexpr NumSetting kHalationAmount{"halation-amount", 0.25f};
inline constexpr NumSetting kAberration{"aberration", 0.3f};
inline constexpr NumSetting kBloomAmount{"bloom-amount", 0.25f};
inline constexpr NumSetting kGrainIso{"grain-iso", 400.0f};
inline constexpr NumSetting kVignetteAmount{"vignette-amount", 0.25f};
inline constexpr NumSetting kSplitToneAmount{"split-tone-amount", 0.0f};
inline constexpr NumSetting kCameraShakeAmount{"camera-shake-amount", 0.25f};
// The colour wheels; their defaults are the neutral wheels.
inline constexpr NumSetting kLiftR{"lift-r", 0.0f}, kLiftG{"lift-g", 0.0f}, kLiftB{"lift-b", 0.0f};
inline constexpr NumSetting kGammaR{"gamma-r", 1.0f}, kGammaG{"gamma-g", 1.0f}, kGammaB{"gamma-b", 1.0f};
inline constexpr NumSetting kGainR{"gain-r", 1.0f}, kGainG{"gain-g", 1.0f}, kGainB{"gain-b", 1.0f};
}  // namespace setting

class Params {
 public:
  Params() = default;
  explicit Params(json::Object values) : values_(std::move(values)) {}

  // A JSON number of any kind as the nearest f32 (via f64); anything else gives `def`.
  float num(std::string_view name, float def) const;
  float num(const NumSetting& setting) const { return num(setting.name, setting.def); }
  // The JSON booleans only; anything else gives `def`.
  bool flag(std::string_view name, bool def) const;
  // A JSON string only; anything else gives `def`.
  std::string text(std::string_view name, std::string_view def) const;

  bool bloom_enabled() const;
  bool grain_enabled() const;
  bool halation_enabled() const;
  bool vignette_enabled() const;
  bool aberration_enabled() const;

  const json::Object& values() const { return values_; }

 private:
  json::Object values_;
};

}  // namespace vesko
