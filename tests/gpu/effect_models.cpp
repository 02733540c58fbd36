/*
 * Gives each effect function, by name, a CPU model that is either pixel-local or spatial, and runs
 * one pass of it. run_effect finds the model by a linear search of the table and throws
 * std::logic_error for an unknown name. A pixel model maps the source texel by texel when the
 * sizes agree, and otherwise samples the source at each target uv. A spatial model renders every
 * uv of the target from the pass inputs. run_blur picks the bloom or halation blur by the record
 * type the pass holds.
 */
#include "gpu/effect_models.h"

#include <stdexcept>
#include <string>

namespace vesko::model {
namespace {

using PixelModel = Rgba (*)(Rgba c, const PassInputs& in);
using SpatialModel = Rgba (*)(Vec2 uv, const PassInputs& in);
// Each entry sets exactly one of pixel and spatial; run_effect takes a null pixel to mean a
// spatial model.
struct EffectModel {
  std::string_view name;
  PixelModel pixel;
  SpatialModel spatial;
};

// Reads the pass's record as the given parameter type.
template <typename Record>
Record rec(const PassInputs& in) {
  return in.record.get<Record>();
}

const EffectModel kEffectModels[] = {
    {"lut", [](Rgba c, const PassInputs& in) { return lut(c, in.lattice); }, nullptr},
    {"grade", [](Rgba c, const PassInputs& in) { return grade(c, rec<ColorParams>(in)); }, nullptr},
    {"colorspace", [](Rgba c, const PassInputs& in) { return colorspace(c, rec<ColorspaceParams>(in)); },
     nullptr},
    {"halation_threshold",
     [](Rgba c, const PassInputs& in) { return halation_threshold(c, rec<ThresholdParams>(in)); }, nullptr},
    {"color_wheels", [](Rgba c, const PassInputs& in) { return color_wheels(c, rec<ColorWheelsParams>(in)); },
     nullptr},
    {"split_tone", [](Rgba c, const PassInputs& in) { return split_tone(c, rec<SplitToneParams>(in)); },
     nullptr},
    {"downsample",
     [](Rgba c, const PassInputs&) {
       // Keeps the colour and makes alpha opaque.
       return Rgba{c.r, c.g, c.b, 1.0f};
     },
     nullptr},
    {"halation_combine", nullptr,
     [](Vec2 uv, const PassInputs& in) {
       // at() throws std::out_of_range when the pass has fewer further textures than this model
       // reads.
       return halation_combine(in.source, *in.more.at(0), *in.more.at(1), uv, rec<CombineParams>(in));
     }},
    {"bloom_blend", nullptr,
     [](Vec2 uv, const PassInputs& in) {
       return bloom_blend(in.source, *in.more.at(0), uv, rec<BlendParams>(in));
     }},
    {"aberration", nullptr,
     [](Vec2 uv, const PassInputs& in) { return aberration(in.source, uv, rec<AberrationParams>(in)); }},
    {"grain", nullptr,
     [](Vec2 uv, const PassInputs& in) { return grain(in.source, uv, rec<GrainParams>(in)); }},
    {"vignette", nullptr,
     [](Vec2 uv, const PassInputs& in) { return vignette(in.source, uv, rec<VignetteParams>(in)); }},
    {"camera_shake", nullptr,
     [](Vec2 uv, const PassInputs& in) { return camera_shake(in.source, uv, rec<ShakeParams>(in)); }},
};

const EffectModel& model_of(std::string_view name) {
  for (const EffectModel& m : kEffectModels) {
    if (m.name == name) return m;
  }
  throw std::logic_error("no CPU model of " + std::string(name));
}

}  // namespace

Image run_blur(const PassInputs& in, Axis axis) {
  return render(in.source.w, in.source.h, [&](Vec2 uv) {
    // A BlurParams record selects the bloom blur; any other record is read as ScatterBlurParams.
    if (in.record.holds<BlurParams>()) return bloom_blur(in.source, uv, rec<BlurParams>(in), axis);
    return halation_blur(in.source, uv, rec<ScatterBlurParams>(in), axis);
  });
}

Image run_effect(std::string_view name, const PassInputs& in, uint32_t width, uint32_t height) {
  const EffectModel& m = model_of(name);
  if (!m.pixel) return render(width, height, [&](Vec2 uv) { return m.spatial(uv, in); });
  // When the target matches the source size, each texel maps directly with no filtered read.
  if (in.source.w == width && in.source.h == height) {
    return map_pixels(in.source, [&](Rgba c) { return m.pixel(c, in); });
  }
  return render(width, height, [&](Vec2 uv) { return m.pixel(in.source.sample(uv), in); });
}

}  // namespace vesko::model
