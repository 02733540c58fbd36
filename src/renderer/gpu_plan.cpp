#include "renderer/gpu_plan.h"

#include "effects/chain.h"

namespace vesko {
namespace {

bool renders_full_size(const PassInfo& info) {
  return info.target == ImageRole::Next || info.target == ImageRole::Output;
}

// Whether `next` can run inside the GPU pass that ends with `last`: `last` leaves the
// new current image, and `next` reads only that image's texel under its own pixel.
bool joins(const PassInfo& last, const PassInfo& next) {
  return last.target == ImageRole::Next && next.source == ImageRole::Current && renders_full_size(next) &&
         !is_blur(next) && !next.function->reads_source;
}

Texture fixed_texture(ImageRole image) {
  switch (image) {
    case ImageRole::HalfA: return Texture::HalfA;
    case ImageRole::HalfB: return Texture::HalfB;
    case ImageRole::HalfC: return Texture::HalfC;
    case ImageRole::Lut: return Texture::Lut;
    case ImageRole::Output: return Texture::Output;
    default: return Texture::Src;  // not reached: the moving images are resolved by the caller
  }
}

}  // namespace

std::vector<GpuPass> map_to_gpu_passes(const std::vector<Pass>& plan, Fusion fusion) {
  std::vector<std::vector<Pass>> groups;
  for (Pass pass : plan) {
    if (fusion == Fusion::Fused && !groups.empty() && joins(*groups.back().back(), *pass)) {
      groups.back().push_back(pass);
    } else {
      groups.push_back({pass});
    }
  }

  // Ping-pong: the frame starts in Src; each GPU pass that renders a new full-size
  // image writes the working texture that is not current.
  std::vector<GpuPass> out;
  Texture current = Texture::Src;
  for (std::vector<Pass>& group : groups) {
    const PassInfo& first = *group.front();
    const PassInfo& last = *group.back();
    GpuPass g;
    g.source = first.source == ImageRole::Current ? current : fixed_texture(first.source);
    const Texture other = current == Texture::WorkA ? Texture::WorkB : Texture::WorkA;
    if (fusion == Fusion::Fused && group.size() == 1 && first.function && first.function->added &&
        first.source == ImageRole::Current && first.target == ImageRole::Next && current != Texture::Src) {
      g.adds_onto_target = true;
      g.source = other;  // same size, so the shader's frame size is right; never read
      g.target = current;
    } else if (last.target == ImageRole::Next) {
      g.target = other;
      current = g.target;
    } else {
      g.target = fixed_texture(last.target);
    }
    // A half-size target read from a full-size source needs the filtered read.
    const bool same_size = renders_full_size(first) || first.source != ImageRole::Current;
    g.first_read = g.source == Texture::Src ? FirstRead::PackedFrame
                   : same_size              ? FirstRead::SameTexel
                                            : FirstRead::Filtered;
    for (Pass pass : group) {
      std::vector<Texture>& inputs = g.inputs.emplace_back();
      for (ImageRole input : pass->inputs) {
        if (input != ImageRole::None) inputs.push_back(fixed_texture(input));
      }
    }
    g.passes = std::move(group);
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace vesko
