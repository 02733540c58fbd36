// The mapping of the logical chain onto GPU passes: which effects share a pass, and
// the routing through the working textures, checked without a GPU.
#include "renderer/gpu_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/chain.h"
#include "support/params_from.h"

namespace vesko {
namespace {

// Short labels used by describe. Every enumerator has a case, so "?" only appears for a value
// outside the listed ones.
const char* texture_name(Texture t) {
  switch (t) {
    case Texture::Src: return "src";
    case Texture::WorkA: return "a";
    case Texture::WorkB: return "b";
    case Texture::HalfA: return "ha";
    case Texture::HalfB: return "hb";
    case Texture::HalfC: return "hc";
    case Texture::Lut: return "lut";
    case Texture::Output: return "out";
  }
  return "?";
}

// "[grade+to-linear src>a] ..." for each GPU pass; "+>a" for a pass that blends onto a.
std::string describe(const std::vector<GpuPass>& passes) {
  // Groups after the first are preceded by a space, so the result carries no leading space and can
  // be compared with the expected strings directly.
  std::string out;
  for (const GpuPass& g : passes) {
    out += out.empty() ? "[" : " [";
    for (size_t i = 0; i < g.passes.size(); ++i) out += (i ? "+" : "") + std::string(g.passes[i]->name);
    out += std::string(" ") + (g.adds_onto_target ? "+" : texture_name(g.source)) + ">" +
           texture_name(g.target) + "]";
  }
  return out;
}

// In the fused default chain, grade joins to-linear, and bloom-blend through to-srgb share one
// pass, as do camera-shake and output. Each halation and bloom step keeps its own pass, routed
// through the half-size textures ha, hb and hc. halation-combine blends onto a instead of reading
// a source.
TEST(GpuPlan, DefaultChainJoinsPerPixelEffects) {
  const auto plan = plan_frame(testing::params_from("{}"), false);
  EXPECT_EQ(
      describe(map_to_gpu_passes(plan, Fusion::Fused)),
      "[grade+to-linear src>a] [halation-threshold a>hc] [halation-blur-h hc>hb] [halation-blur-v hb>ha]"
      " [halation-combine +>a] [aberration a>b] [bloom-copy b>ha] [bloom-blur-h ha>hb]"
      " [bloom-blur-v hb>ha] [bloom-blend+grain+vignette+to-srgb b>a] [camera-shake+output a>out]");
}

// With only per-pixel passes, OnePassEach reads src once and then alternates between a and b until
// output writes out. Fused folds the whole chain, LUT included, into a single pass from src
// straight to out.
TEST(GpuPlan, OnePassEachKeepsThePingPongOfTheChain) {
  const auto plan =
      plan_frame(testing::params_from(R"({"no-halation": true, "no-aberration": true, "no-bloom": true,
                              "no-grain": true, "camera-shake-amount": 0})"),
                 true);
  EXPECT_EQ(describe(map_to_gpu_passes(plan, Fusion::OnePassEach)),
            "[lut src>a] [grade a>b] [to-linear b>a] [vignette a>b] [to-srgb b>a] [output a>out]");
  EXPECT_EQ(describe(map_to_gpu_passes(plan, Fusion::Fused)),
            "[lut+grade+to-linear+vignette+to-srgb+output src>out]");
}

// Checks three invariants over every mix of the four settings, LUT or not, and both fusion modes.
// The last pass writes Output. No pass reads its own target, either as source or as any listed
// input. The first read is Filtered exactly when a full-size texture (src, a or b) is read into a
// half-size one (ha, hb or hc).
TEST(GpuPlan, NoPassReadsWhatItWritesAndHalfSizeReadsFilter) {
  const char* settings[] = {
      "{}",
      R"({"halation-highlights-only": false, "split-tone-amount": 0.5, "gain-r": 1.2})",
      R"({"no-aberration": true, "no-bloom": true})",
      R"({"no-halation": true, "no-grain": true, "no-vignette": true, "camera-shake-amount": 0})",
  };
  for (const char* s : settings) {
    for (bool lut : {false, true}) {
      for (Fusion fusion : {Fusion::Fused, Fusion::OnePassEach}) {
        // The trace names the settings and whether a LUT is used, but not the fusion mode.
        SCOPED_TRACE(std::string(s) + (lut ? " with LUT" : ""));
        const auto passes = map_to_gpu_passes(plan_frame(testing::params_from(s), lut), fusion);
        EXPECT_EQ(passes.back().target, Texture::Output);
        for (const GpuPass& g : passes) {
          // describe({g}) prints only the offending pass, not the whole plan.
          EXPECT_NE(g.source, g.target) << describe({g});
          for (const std::vector<Texture>& inputs : g.inputs) {
            for (Texture input : inputs) EXPECT_NE(input, g.target) << describe({g});
          }
          const bool half_target =
              g.target == Texture::HalfA || g.target == Texture::HalfB || g.target == Texture::HalfC;
          const bool full_source =
              g.source == Texture::Src || g.source == Texture::WorkA || g.source == Texture::WorkB;
          EXPECT_EQ(g.first_read == FirstRead::Filtered, half_target && full_source) << describe({g});
        }
      }
    }
  }
}

}  // namespace
}  // namespace vesko
