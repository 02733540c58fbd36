/*
 * Declares the LUT effect: one pass with no record that hands the function the Lut image as its
 * single 3D texture, sampled with samp.
 */
#include "effects/lut.h"

#include "shaders/shader_sources.h"

namespace vesko::lut {
namespace {

constexpr PassRow kPasses[] = {function_pass("lut", kFunction).reading(ImageRole::Lut)};

}  // namespace

const EffectFunction kFunction = [] {
  EffectFunction f;
  f.name = "lut";
  f.library = &shaders::lut_wgsl;
  f.textures = 1;
  f.volume = true;
  f.call = "lut({c}, {t0}, samp)";
  return f;
}();

const Effect kEffect = [] {
  Effect e;
  e.name = "lut";
  e.passes = kPasses;
  return e;
}();

}  // namespace vesko::lut
