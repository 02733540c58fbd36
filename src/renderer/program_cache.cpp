/*
 * Looks compiled programs up by a string key and, on a miss, starts compiling one into a new heap
 * object through the batch; trim drops both maps together.
 */
#include "renderer/program_cache.h"

#include <utility>

#include "passes/blur_step.h"

namespace vesko {

const RenderProgram& ProgramCache::fragment(WGPUDevice device, WGPUShaderModule vertex, Shader shader,
                                            WGPUTextureFormat format, bool adds, PipelineBatch& batch) {
  const std::string key = shader.wgsl + "/" + std::to_string(format) + (adds ? "+" : "");
  // operator[] inserts an empty slot on a miss. The unique_ptr keeps the program's address fixed
  // across rehashes, which matters because request_program fills that object later.
  std::unique_ptr<RenderProgram>& program = fragments_[key];
  if (!program) {
    program = std::make_unique<RenderProgram>();
    request_program(batch, program.get(), device, vertex, std::move(shader), format, adds);
  }
  return *program;
}

const ComputeProgram& ProgramCache::blur(WGPUDevice device, const BlurWeights& weights, TexelReads reads,
                                         PipelineBatch& batch) {
  Shader shader = blur_step_shader(weights, reads);
  std::unique_ptr<ComputeProgram>& program = blurs_[shader.wgsl];
  if (!program) {
    program = std::make_unique<ComputeProgram>();
    request_program(batch, program.get(), device, std::move(shader), "blur");
  }
  return *program;
}

void ProgramCache::trim(size_t limit) {
  if (size() <= limit) return;
  fragments_.clear();
  blurs_.clear();
}

}  // namespace vesko
