#pragma once
// The CPU model of each effect function, by its WGSL name, as one pass into a target:
// what the chain test runs for every pass of a frame and the shader model test for
// every row of its table.
//
// A pixel-local effect maps the colour its pass reads at the pixel (the same texel, or
// a filtered read from a source of another size); the others render at each pixel's uv
// from the pass's source and further inputs. Adding an effect function adds its line
// to the table in effect_models.cpp.
#include <cstdint>
#include <string_view>
#include <vector>

#include "effects/effect.h"
#include "gpu/cpu_model.h"

namespace vesko::model {

struct PassInputs {
  const Image& source;
  std::vector<const Image*> more;  // the pass's further textures, in table order
  const EffectRecord& record;
  const std::vector<Rgb>& lattice;  // the 3D LUT as its texture stores it
};

// One pass of the effect function `name` into a width x height target. Throws for a
// name without a model.
Image run_effect(std::string_view name, const PassInputs& in, uint32_t width, uint32_t height);

// One step of the blur whose record (the bloom's BlurParams or the halation's
// ScatterBlurParams) `in` holds, along `axis`, into a target of the source's size.
Image run_blur(const PassInputs& in, Axis axis);

}  // namespace vesko::model
