#pragma once
// The compiled programs of the chain's passes, kept across changes of settings so that
// a return to earlier settings, or a change of values alone, compiles nothing: the
// fragment programs by their composed shader, target format and blending, and the blur
// steps' programs by their shader. Past a limit they are all let go together, so a long
// look session does not grow without bound.
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "effects/blur_kernels.h"
#include "passes/compose.h"
#include "passes/passes.h"
#include "passes/pipeline_batch.h"

namespace vesko {

class ProgramCache {
 public:
  // The program of a fragment pass of `shader` into a target of `format`, written
  // without blending or (`adds`) added onto it: one made before, or one started in
  // `batch`. It stays where it is, and can be used once the batch has waited.
  const RenderProgram& fragment(WGPUDevice device, WGPUShaderModule vertex, Shader shader,
                                WGPUTextureFormat format, bool adds, PipelineBatch& batch);
  // The program of a blur step with these weights that reads its source as `reads`
  // says, likewise.
  const ComputeProgram& blur(WGPUDevice device, const BlurWeights& weights, TexelReads reads,
                             PipelineBatch& batch);

  size_t size() const { return fragments_.size() + blurs_.size(); }
  // Lets every program go when there are more than `limit`; no pass may use them then.
  void trim(size_t limit);

 private:
  std::unordered_map<std::string, std::unique_ptr<RenderProgram>> fragments_;  // by shader, format, blending
  std::unordered_map<std::string, std::unique_ptr<ComputeProgram>> blurs_;     // by shader
};

}  // namespace vesko
