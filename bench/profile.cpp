// Frame time of the renderer, steady state, for chains that differ by one effect, so
// each effect's cost shows as a difference. Prints figures; it is not a test.
//   vesko-profile [WIDTH HEIGHT [FRAMES [SETTINGS...]]]   (SETTINGS: '"grain-iso": 800')
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "effects/chain.h"
#include "params/params.h"
#include "renderer/gpu_renderer.h"
#include "support/params_from.h"

namespace {

using namespace vesko;

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t w = argc > 2 ? uint32_t(std::atoi(argv[1])) : 1920;
  const uint32_t h = argc > 2 ? uint32_t(std::atoi(argv[2])) : 1080;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 5;
  // Everything off but the grade and the output: the base every other line adds to.
  const std::string off = testing::default_effects_off();
  std::vector<std::pair<std::string, std::string>> configs = {{"grade + output", off}};
  for (const Effect* effect : chain()) {
    if (!testing::on_by_default(*effect)) continue;
    // The base without this effect's switch.
    const std::string on = testing::switched_off(
        [&](const Effect& other) { return testing::on_by_default(other) && &other != effect; });
    configs.emplace_back(
        "+ " + std::string(effect->name) + (effect->linear_light ? " (with linear pair)" : ""), on);
  }
  configs.emplace_back("default", "");
  // Further arguments replace the list: each one the inside of a settings object.
  if (argc > 4) {
    configs.clear();
    for (int i = 4; i < argc; ++i) configs.emplace_back(argv[i], argv[i]);
  }
  std::vector<uint8_t> frame(size_t(w) * h * 4);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t((i * 2654435761u) >> 24);

  std::printf("%ux%u, %d frames after 2 warm-up frames, ms per frame (CPU ms per frame)\n", w, h, frames);
  std::printf("| chain | fused | one GPU pass per effect |\n|---|---|---|\n");
  for (const auto& [name, body] : configs) {
    std::printf("| %s |", name.c_str());
    for (Fusion fusion : {Fusion::Fused, Fusion::OnePassEach}) {
      auto created = GpuRenderer::create(w, h, testing::params_from("{" + body + "}"), nullptr,
                                         PixelFormat::Rgba, 0, fusion);
      auto& r = *std::get<std::unique_ptr<GpuRenderer>>(created);
      auto sink = [](const uint8_t*, size_t) {};
      for (int i = 0; i < 2; ++i) r.render_frame(frame.data(), sink);
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_seconds();
      for (int i = 0; i < frames; ++i) r.render_frame(frame.data(), sink);
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const double cpu = cpu_seconds() - c0;
      std::printf(" %.1f (%.1f) |", wall * 1000 / frames, cpu * 1000 / frames);
      std::fflush(stdout);
    }
    std::printf("\n");
  }
}
