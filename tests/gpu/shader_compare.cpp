/*
 * Bridges the test images and the shared ShaderRig: it builds half-rounded inputs, runs one shader
 * pass or blur step on the rig, and compares images channel by channel. Images of Rgba texels are
 * flattened into the rig's interleaved float arrays and read back the same way. gpu_pass keeps its
 * uploads in a local vector that the rig sources point into, so they live until the run returns.
 * images_near counts every value outside the tolerance but lists only the first eight.
 */
#include "gpu/shader_compare.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "renderer/half_float.h"
#include "support/half_to_float.h"

namespace vesko::testing {

float half_round(float x) { return half_to_float(float_to_half(x)); }

Image half_image(uint32_t w, uint32_t h, const std::vector<Rgba>& texels) {
  // A count that does not match w * h throws, so 3 texels for a 2 x 2 image are rejected rather
  // than read past the end.
  if (texels.size() != size_t(w) * h) throw std::invalid_argument("texel count differs from w * h");
  Image img(w, h);
  for (size_t i = 0; i < texels.size(); ++i) {
    const Rgba& t = texels[i];
    img.px[i] = {half_round(t.r), half_round(t.g), half_round(t.b), half_round(t.a)};
  }
  return img;
}

namespace {

// Texel i fills floats 4i to 4i + 3 in r, g, b, a order, which is the layout from_rig reads back.
FloatImage to_rig(const Image& img) {
  FloatImage out{img.w, img.h, std::vector<float>(img.px.size() * 4)};
  for (size_t i = 0; i < img.px.size(); ++i) {
    out.rgba[4 * i + 0] = img.px[i].r;
    out.rgba[4 * i + 1] = img.px[i].g;
    out.rgba[4 * i + 2] = img.px[i].b;
    out.rgba[4 * i + 3] = img.px[i].a;
  }
  return out;
}

Image from_rig(const FloatImage& out) {
  Image img(out.width, out.height);
  for (size_t i = 0; i < img.px.size(); ++i) {
    img.px[i] = {out.rgba[4 * i], out.rgba[4 * i + 1], out.rgba[4 * i + 2], out.rgba[4 * i + 3]};
  }
  return img;
}

}  // namespace

Image gpu_pass(const EffectFunction& function, const std::vector<Input>& sources, const EffectRecord& record,
               uint32_t w, uint32_t h, WGPUTextureFormat target, const std::vector<model::Rgb>* lattice) {
  std::vector<FloatImage> uploads;
  uploads.reserve(sources.size());
  for (const Input& s : sources) uploads.push_back(to_rig(*s.image));
  std::vector<Source> rig_sources;
  for (size_t i = 0; i < sources.size(); ++i) rig_sources.push_back({&uploads[i], sources[i].format});

  std::vector<float> lut_rgb;
  if (lattice) {
    // Each lattice entry becomes three consecutive floats in lattice order; without a lattice the
    // rig gets a null pointer.
    for (const model::Rgb& e : *lattice) lut_rgb.insert(lut_rgb.end(), {e.r, e.g, e.b});
  }
  return from_rig(
      ShaderRig::instance().run(function, rig_sources, record, w, h, target, lattice ? &lut_rgb : nullptr));
}

Image gpu_blur(const BlurWeights& weights, Axis axis, const Image& src) {
  const FloatImage upload = to_rig(src);
  return from_rig(ShaderRig::instance().blur(weights, axis, {&upload}));
}

const EffectFunction& function_named(std::string_view name) {
  // The first pass whose function has this name wins, and passes without a function are skipped.
  for (const PassInfo& pass : pass_table()) {
    if (pass.function && pass.function->name == name) return *pass.function;
  }
  throw std::invalid_argument("no effect function " + std::string(name));
}

::testing::AssertionResult images_near(const Image& got, const Image& want, Tolerance tol) {
  if (got.w != want.w || got.h != want.h) {
    return ::testing::AssertionFailure()
           << "size " << got.w << "x" << got.h << ", expected " << want.w << "x" << want.h;
  }
  std::ostringstream report;
  int bad = 0;
  float worst = 0.0f;
  for (uint32_t y = 0; y < got.h; ++y) {
    for (uint32_t x = 0; x < got.w; ++x) {
      const Rgba& g = got.at(x, y);
      const Rgba& e = want.at(x, y);
      const float gv[4] = {g.r, g.g, g.b, g.a};
      const float ev[4] = {e.r, e.g, e.b, e.a};
      for (int c = 0; c < 4; ++c) {
        const float diff = std::fabs(gv[c] - ev[c]);
        // The bound is whichever is larger: for want 0.5 with the default tolerance, max(2e-4,
        // 1e-3 * 0.5) gives 5e-4.
        const float bound = std::max(tol.abs, tol.rel * std::fabs(ev[c]));
        // Written so that a NaN on either side fails.
        if (!(diff <= bound)) {
          // Every failure is counted, but only the first eight are written to the report.
          if (++bad <= 8) {
            report << "\n  (" << x << ", " << y << ") "
                   << "rgba"[c] << ": got " << gv[c] << ", expected " << ev[c];
          }
          if (!(diff <= worst)) worst = diff;
        }
      }
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << bad << " values off (largest difference " << worst << ")" << report.str();
}

}  // namespace vesko::testing
