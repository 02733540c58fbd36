/*
 * Declares the split-tone settings, the 48-byte record the WGSL shader reads, and the functions
 * that fill it. The settings are constexpr rows gathered in kSettings, whose order is the order of
 * the rows in the settings table.
 */
#pragma once
// Split tone: shadow and highlight colours by hue.
#include <array>
#include <cstddef>

#include "effects/effect.h"
#include "effects/limits.h"
#include "params/params.h"
#include "params/setting.h"

namespace vesko::split_tone {

// Only the amount carries limits, ±kMaxColourFactor, so a negative amount can reach the record,
// but enabled() still turns the effect off for it.
inline constexpr Setting kAmount =
    number_setting("split-tone-amount", 0.0f, {0, 1}, "strength of the split tone; it runs only above 0",
                   {-kMaxColourFactor, kMaxColourFactor});
inline constexpr Setting kShadowHue =
    number_setting("split-tone-shadow-hue", 30.0f, {0, 360}, "shadow colour, hue in degrees");
inline constexpr Setting kHighlightHue =
    number_setting("split-tone-highlight-hue", 210.0f, {0, 360}, "highlight colour, hue in degrees");
inline constexpr Setting kHighlightStrength = number_setting("split-tone-highlight-strength", 0.5f, {0, 2},
                                                             "highlight strength relative to the shadows");
inline constexpr Setting kPivot =
    number_setting("split-tone-pivot", 0.3f, {0, 1}, "pushes red in the midtones down by pivot × 0.1");
inline constexpr Setting kProtectNeutrals = boolean_setting(
    "split-tone-protect-neutrals", false, "`true`: mix the toned colour with the original by the amount");
inline constexpr Setting kOff = boolean_setting("no-split-tone", false, "`true`: no split tone");

inline constexpr std::array kSettings = {kAmount, kShadowHue,       kHighlightHue, kHighlightStrength,
                                         kPivot,  kProtectNeutrals, kOff};

// The record as shaders/split_tone.wgsl declares it; the triples are stored red, blue,
// green, as the shader declares them.
struct SplitToneParams {
  // Three floats and a pad per row make 16 bytes each, which puts highlightR at 16 and midR at 32
  // as the assertion checks; a field moved here must move in the shader too.
  float shadowR = 0, shadowB = 0, shadowG = 0, _pad0 = 0;
  float highlightR = 0, highlightB = 0, highlightG = 0, _pad1 = 0;
  // The flag is stored as a float, 1 or 0, like every field of the record.
  float midR = 0, amount = 0, protectNeutrals = 0, _pad2 = 0;
};
static_assert(sizeof(SplitToneParams) == 48 && offsetof(SplitToneParams, highlightR) == 16 &&
                  offsetof(SplitToneParams, midR) == 32,
              "SplitToneParams layout");

bool enabled(const Params& p);
SplitToneParams split_tone_params(const Params& p, const FrameInfo& f);

extern const EffectFunction kFunction;
extern const Effect kEffect;

}  // namespace vesko::split_tone
