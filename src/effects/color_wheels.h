#pragma once
// Colour wheels: lift, gamma and gain per channel; neutral wheels leave the pass out.
#include <array>
#include <cstddef>
#include <string>

#include "effects/effect.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::color_wheels {

inline constexpr Setting kLiftR = number_setting("lift-r", 0.0f, {-0.2f, 0.2f}, "colour wheel lift, red");
inline constexpr Setting kLiftG = number_setting("lift-g", 0.0f, {-0.2f, 0.2f}, "colour wheel lift, green");
inline constexpr Setting kLiftB = number_setting("lift-b", 0.0f, {-0.2f, 0.2f}, "colour wheel lift, blue");
inline constexpr Setting kGammaR =
    number_setting("gamma-r", 1.0f, {0.5f, 2}, "colour wheel gamma, red (above 1 brightens)");
inline constexpr Setting kGammaG =
    number_setting("gamma-g", 1.0f, {0.5f, 2}, "colour wheel gamma, green (above 1 brightens)");
inline constexpr Setting kGammaB =
    number_setting("gamma-b", 1.0f, {0.5f, 2}, "colour wheel gamma, blue (above 1 brightens)");
inline constexpr Setting kGainR = number_setting("gain-r", 1.0f, {0.5f, 2}, "colour wheel gain, red");
inline constexpr Setting kGainG = number_setting("gain-g", 1.0f, {0.5f, 2}, "colour wheel gain, green");
inline constexpr Setting kGainB = number_setting("gain-b", 1.0f, {0.5f, 2}, "colour wheel gain, blue");
inline constexpr Setting kOff = boolean_setting("no-color-wheels", false, "`true`: no colour wheels");

// The nine wheel values; their defaults are the neutral wheels.
inline constexpr std::array kWheels = {kLiftR,  kLiftG, kLiftB, kGammaR, kGammaG,
                                       kGammaB, kGainR, kGainG, kGainB};
inline constexpr std::array kSettings = {kLiftR,  kLiftG, kLiftB, kGammaR, kGammaG,
                                         kGammaB, kGainR, kGainG, kGainB,  kOff};

// The record as shaders/color_wheels.wgsl declares it.
struct ColorWheelsParams {
  float liftR = 0, liftG = 0, liftB = 0, _pad0 = 0;
  float gammaR = 0, gammaG = 0, gammaB = 0, _pad1 = 0;
  float gainR = 0, gainG = 0, gainB = 0, _pad2 = 0;
};
static_assert(sizeof(ColorWheelsParams) == 48 && offsetof(ColorWheelsParams, gammaR) == 16 &&
                  offsetof(ColorWheelsParams, gainR) == 32,
              "ColorWheelsParams layout");

// Runs unless switched off, when the wheels differ from neutral (NaN counts as not
// neutral).
bool enabled(const Params& p);
ColorWheelsParams color_wheels_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::color_wheels
