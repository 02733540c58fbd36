#include "renderer/gpu_plan.h"

#include "renderer/pass_table.h"

namespace vesko {
namespace {

bool renders_full_size(const PassInfo& info) {
  return info.target == Image::Next || info.target == Image::Output;
}

// Whether `next` can run inside the GPU pass that ends with `last`: `last` leaves the
// new current image, and `next` reads only that image's texel under its own pixel.
bool joins(const PassInfo& last, const PassInfo& next) {
  return last.target == Image::Next && next.source == Image::Current && renders_full_size(next) &&
         !is_blur(next) && !next.function->reads_source;
}

Texture fixed_texture(Image image) {
  switch (image) {
    case Image::HalfA: return Texture::HalfA;
    case Image::HalfB: return Texture::HalfB;
    case Image::HalfC: return Texture::HalfC;
    case Image::Lut: return Texture::Lut;
    case Image::Output: return Texture::Output;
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
    g.source = first.source == Image::Current ? current : fixed_texture(first.source);
    if (last.target == Image::Next) {
      g.target = current == Texture::WorkA ? Texture::WorkB : Texture::WorkA;
      current = g.target;
    } else {
      g.target = fixed_texture(last.target);
    }
    // A half-size target read from a full-size source needs the filtered read.
    const bool same_size = renders_full_size(first) || first.source != Image::Current;
    g.first_read = same_size ? FirstRead::SameTexel : FirstRead::Filtered;
    for (Pass pass : group) {
      for (Image input : pass->inputs) {
        if (input != Image::None) g.inputs.push_back(fixed_texture(input));
      }
    }
    g.passes = std::move(group);
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace vesko
