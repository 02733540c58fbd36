#pragma once
// Maps the logical chain onto GPU passes. Consecutive full-size passes that only read
// the pixel under them run as one GPU pass, composed from their effect functions; a
// pass that reads its source elsewhere (aberration, shake, the blurs, the half-size
// reads) starts a new one. The routing through the working textures is fixed here
// once, since the chain is the same for every frame. A lone pass whose effect only adds
// to the colour (the halation's combine) is blended onto the current image instead of
// copying it into the other working texture.
#include <vector>

#include "passes/compose.h"
#include "renderer/frame_plan.h"

namespace vesko {

// The images of the renderer, by role. Src, the input frame, is a storage buffer of
// the frame's packed texels that only the first pass reads; the others are textures.
enum class Texture { Src, WorkA, WorkB, HalfA, HalfB, HalfC, Lut, Output };

struct GpuPass {
  std::vector<Pass> passes;  // logical passes, in chain order
  Texture source;
  Texture target;
  FirstRead first_read;
  // The further textures of each pass, in the order its effect takes them.
  std::vector<std::vector<Texture>> inputs;
  // The pass draws its one effect's added part (EffectFunction::added) and blends it onto
  // the target, which is the current image. `source` is then only bound, never read: a
  // pass cannot read the image it renders into.
  bool adds_onto_target = false;
};

enum class Fusion { Fused, OnePassEach };

std::vector<GpuPass> map_to_gpu_passes(const std::vector<Pass>& plan, Fusion fusion);

}  // namespace vesko
