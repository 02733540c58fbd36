// libvesko through its C interface only, as a host links it: the filter's messages for
// bad init texts, several renderers, other threads, the frame counter, and a GPU that
// cannot be brought up, all returned rather than printed or exited on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vesko.h"

namespace {

using Frame = std::vector<uint8_t>;

// Owns what the library hands out.
struct Created {
  vesko_renderer* renderer = nullptr;
  std::string error;
  ~Created() { vesko_destroy(renderer); }
};

void take_error(char* error, std::string& into) {
  if (error) into = error;
  vesko_free_string(error);
}

void create(const std::string& init, Created& out) {
  char* error = nullptr;
  out.renderer = vesko_create(init.data(), init.size(), &error);
  take_error(error, out.error);
}

Frame pattern(uint32_t width, uint32_t height, unsigned seed) {
  Frame f(size_t{width} * height * 4);
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>((i * 37 + seed * 11) % 251);
  return f;
}

Frame render(vesko_renderer* r, const Frame& input, uint32_t counter) {
  Frame out(input.size());
  char* error = nullptr;
  const int status = vesko_render(r, input.data(), out.data(), counter, &error);
  std::string text;
  take_error(error, text);
  EXPECT_EQ(status, 0) << text;
  return out;
}

// Grain and shake on, so each frame counter gives different bytes.
constexpr const char* kGrainy =
    R"({"width": 8, "height": 4, "params": {"grain-iso": 1600, "camera-shake-amount": 1}})";
constexpr const char* kGraded = R"({"width": 5, "height": 3, "params": {"exposure": 0.5, "no-grain": true}})";

TEST(Library, BadInitTextsGiveTheFiltersMessages) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"width": 4})", "Failed to parse init JSON: missing field `height` at line 1 column 12"},
      {"", "Failed to parse init JSON: EOF while parsing a value at line 1 column 0"},
      {R"({"width": 0, "height": 2, "params": {}})",
       "Invalid frame size 0x2: width and height must each be between 1 and 8192"},
      {R"({"width": 1, "height": 1, "params": {}, "lut": [0, 0, 0]})",
       "Invalid LUT: 3 values hold 1 complete RGB triples, a 33x33x33 table needs 35937"},
      {"{\"width\": 1, \"height\": 1, \"params\": {\"fade-color\": \"\xff\"}}",
       "Failed to parse init JSON: stream did not contain valid UTF-8"},
  };
  for (const auto& [text, message] : cases) {
    Created c;
    create(text, c);
    EXPECT_EQ(c.renderer, nullptr) << text;
    EXPECT_EQ(c.error, message) << text;
  }
}

TEST(Library, TwoRenderersInOneProcessKeepTheirOwnState) {
  Created grainy, graded;
  create(kGrainy, grainy);
  create(kGraded, graded);
  ASSERT_TRUE(grainy.renderer && graded.renderer) << grainy.error << graded.error;
  EXPECT_EQ(vesko_width(grainy.renderer), 8u);
  EXPECT_EQ(vesko_height(graded.renderer), 3u);

  // Interleaved, then each again alone in a fresh renderer: the same bytes.
  std::vector<Frame> grainy_frames, graded_frames;
  for (uint32_t n = 1; n <= 2; ++n) {
    grainy_frames.push_back(render(grainy.renderer, pattern(8, 4, n), n));
    graded_frames.push_back(render(graded.renderer, pattern(5, 3, n), n));
  }
  Created grainy_alone, graded_alone;
  create(kGrainy, grainy_alone);
  create(kGraded, graded_alone);
  for (uint32_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(render(grainy_alone.renderer, pattern(8, 4, n), n), grainy_frames[n - 1]) << n;
    EXPECT_EQ(render(graded_alone.renderer, pattern(5, 3, n), n), graded_frames[n - 1]) << n;
  }
  EXPECT_NE(grainy_frames[0], grainy_frames[1]);  // the counter moved the grain
}

TEST(Library, ARendererWorksFromOtherThreads) {
  Created here, there, beside;
  create(kGrainy, here);
  create(kGrainy, there);
  create(kGrainy, beside);
  ASSERT_TRUE(here.renderer && there.renderer && beside.renderer);
  const Frame expected = render(here.renderer, pattern(8, 4, 1), 1);
  // Made on this thread, used on two others at once.
  Frame from_there, from_beside;
  std::thread a([&] { from_there = render(there.renderer, pattern(8, 4, 1), 1); });
  std::thread b([&] { from_beside = render(beside.renderer, pattern(8, 4, 1), 1); });
  a.join();
  b.join();
  EXPECT_EQ(from_there, expected);
  EXPECT_EQ(from_beside, expected);
}

TEST(Library, TheFrameCounterAloneDecidesGrainAndShake) {
  // A host that seeks straight to frame 3 gets what a run through frames 1 to 3 gets.
  Created straight, seeking;
  create(kGrainy, straight);
  create(kGrainy, seeking);
  ASSERT_TRUE(straight.renderer && seeking.renderer);
  Frame third;
  for (uint32_t n = 1; n <= 3; ++n) third = render(straight.renderer, pattern(8, 4, n), n);
  EXPECT_EQ(render(seeking.renderer, pattern(8, 4, 3), 3), third);
  // In place: the output may be the input.
  Frame in_place = pattern(8, 4, 3);
  char* error = nullptr;
  ASSERT_EQ(vesko_render(seeking.renderer, in_place.data(), in_place.data(), 3, &error), 0);
  EXPECT_EQ(in_place, third);
}

// One renderer taken through a run of changes, as the studio moves sliders, gives each
// time the bytes of a renderer made afresh with those settings: values only, an effect
// switched off and on, a LUT of its own lattice added and taken away. A change of size
// is refused and leaves the settings as they were.
TEST(Library, UpdatedSettingsGiveTheFramesOfAFreshRenderer) {
  const std::string lut2 =
      R"("lut-size": 2, "lut": [0,0,0, 1,0,0, 0,1,0, 1,1,0, 0,0,1, 1,0,1, 0,1,1, 0.5,0.5,0.5])";
  const std::string steps[] = {
      R"({"width": 8, "height": 4, "params": {"exposure": 0.5, "grain-iso": 800}})",
      R"({"width": 8, "height": 4, "params": {"exposure": -0.3, "grain-iso": 800}})",
      R"({"width": 8, "height": 4, "params": {"exposure": -0.3, "no-grain": true, "bloom-radius": 3}})",
      R"({"width": 8, "height": 4, "params": {"exposure": -0.3}, )" + lut2 + "}",
      R"({"width": 8, "height": 4, "params": {"gamma-r": 1.2}})",
  };
  const Frame input = pattern(8, 4, 5);
  Created kept;
  create(steps[0], kept);
  ASSERT_TRUE(kept.renderer) << kept.error;
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    char* error = nullptr;
    std::string text;
    const int status = vesko_update(kept.renderer, step.data(), step.size(), &error);
    take_error(error, text);
    ASSERT_EQ(status, 0) << text;
    Created fresh;
    create(step, fresh);
    ASSERT_TRUE(fresh.renderer) << fresh.error;
    EXPECT_EQ(render(kept.renderer, input, 7), render(fresh.renderer, input, 7));
  }

  const std::string resized = R"({"width": 4, "height": 4, "params": {}})";
  char* error = nullptr;
  std::string text;
  EXPECT_EQ(vesko_update(kept.renderer, resized.data(), resized.size(), &error), -1);
  take_error(error, text);
  EXPECT_EQ(text, "the frame size must stay 8x4, not 4x4");
  Created last;
  create(steps[4], last);
  EXPECT_EQ(render(kept.renderer, input, 9), render(last.renderer, input, 9));
}

// "pixel-format": "rgba64le" makes a renderer of 16-bit frames, 8 bytes a pixel: it fills
// exactly that many bytes, and its frames carry the 8-bit renderer's in their top bytes
// (within a level) with the grain of the same counter. The format stays with the
// renderer: an update must name the same one.
TEST(Library, SixteenBitFramesTakeTheirFormatFromTheInitMessage) {
  const std::string deep = R"({"width": 8, "height": 4, "pixel-format": "rgba64le",
                              "params": {"grain-iso": 1600, "camera-shake-amount": 1}})";
  Created eight, sixteen;
  create(kGrainy, eight);
  create(deep, sixteen);
  ASSERT_TRUE(eight.renderer && sixteen.renderer) << eight.error << sixteen.error;
  EXPECT_EQ(vesko_frame_bytes(eight.renderer), 8u * 4 * 4);
  ASSERT_EQ(vesko_frame_bytes(sixteen.renderer), 8u * 4 * 8);

  const Frame input = pattern(8, 4, 2);
  Frame wide(input.size() * 2);
  for (size_t i = 0; i < input.size(); ++i) wide[2 * i] = wide[2 * i + 1] = input[i];  // v * 257
  constexpr size_t kGuard = 64;
  Frame out(wide.size() + kGuard, 0xAB);
  char* error = nullptr;
  ASSERT_EQ(vesko_render(sixteen.renderer, wide.data(), out.data(), 3, &error), 0);
  EXPECT_EQ(Frame(out.end() - kGuard, out.end()), Frame(kGuard, 0xAB)) << "written past the frame";
  const Frame expected = render(eight.renderer, input, 3);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_LE(std::abs(int(out[2 * i + 1]) - int(expected[i])), 1) << "byte " << i;
  }

  const std::pair<std::string, std::string> refused[] = {
      {R"({"width": 8, "height": 4, "params": {}})", "the pixel format must stay rgba64le, not rgba"},
      {R"({"width": 8, "height": 4, "params": {}, "pixel-format": "rgb48"})",
       R"(Failed to parse init JSON: invalid value: string "rgb48", expected a pixel format, "rgba" or )"
       R"("rgba64le" at line 1 column 63)"},
  };
  for (const auto& [text, message] : refused) {
    std::string said;
    EXPECT_EQ(vesko_update(sixteen.renderer, text.data(), text.size(), &error), -1) << text;
    take_error(error, said);
    EXPECT_EQ(said, message);
  }
  EXPECT_EQ(vesko_update(sixteen.renderer, deep.data(), deep.size(), &error), 0);
  EXPECT_EQ(error, nullptr);
}

// A long look session, as the studio or an editor with keyframes drives it: each bloom
// radius needs a blur program of its own (at 64 rows each radius gives other weights),
// so the renderer lets its programs go on the way, and goes on giving the frames of a
// fresh renderer.
TEST(Library, ProgramsLetGoPastTheLimitKeepTheFramesRight) {
  auto look = [](int radius) {
    return R"({"width": 4, "height": 64, "params": {"bloom-amount": 1, "bloom-radius": )" +
           std::to_string(radius) + "}}";
  };
  const Frame input = pattern(4, 64, 3);
  Created kept;
  create(look(1), kept);
  ASSERT_TRUE(kept.renderer) << kept.error;
  for (int radius = 1; radius <= 70; ++radius) {
    char* error = nullptr;
    std::string text;
    const std::string step = look(radius);
    ASSERT_EQ(vesko_update(kept.renderer, step.data(), step.size(), &error), 0) << radius;
    take_error(error, text);
    const Frame got = render(kept.renderer, input, 2);
    if (radius % 35 != 0) continue;
    Created fresh;
    create(step, fresh);
    ASSERT_TRUE(fresh.renderer) << fresh.error;
    EXPECT_EQ(got, render(fresh.renderer, input, 2)) << "bloom radius " << radius;
  }
}

// The settings alone, as a host with a keyframed slider sends them on every frame:
// the LUT stays, and the frames are a fresh renderer's with the LUT and those settings.
// Text that is not a settings object is refused and changes nothing.
TEST(Library, UpdatedParamsKeepTheLut) {
  const std::string lut2 =
      R"("lut-size": 2, "lut": [0,0,0, 1,0,0, 0,1,0, 1,1,0, 0,0,1, 1,0,1, 0,1,1, 0.5,0.5,0.5])";
  const std::string made = R"({"width": 8, "height": 4, "params": {"exposure": 0.5}, )" + lut2 + "}";
  const Frame input = pattern(8, 4, 2);
  Created kept;
  create(made, kept);
  ASSERT_TRUE(kept.renderer) << kept.error;
  for (const std::string params : {R"({"exposure": -0.3, "grain-iso": 800})", R"({"no-grain": true})"}) {
    SCOPED_TRACE(params);
    char* error = nullptr;
    EXPECT_EQ(vesko_update_params(kept.renderer, params.data(), params.size(), &error), 0);
    EXPECT_EQ(error, nullptr);
    Created fresh;
    create(R"({"width": 8, "height": 4, "params": )" + params + ", " + lut2 + "}", fresh);
    ASSERT_TRUE(fresh.renderer) << fresh.error;
    EXPECT_EQ(render(kept.renderer, input, 3), render(fresh.renderer, input, 3));
  }

  const std::pair<std::string, std::string> refused[] = {
      {"[1]", "Failed to parse settings JSON: invalid type: sequence, expected a map"},
      {"{\"exposure\": ", "Failed to parse settings JSON: EOF while parsing a value at line 1 column 13"},
      {"{\"fade-color\": \"\xff\"}", "Failed to parse settings JSON: stream did not contain valid UTF-8"},
  };
  const Frame before = render(kept.renderer, input, 3);
  for (const auto& [text, message] : refused) {
    char* error = nullptr;
    std::string said;
    EXPECT_EQ(vesko_update_params(kept.renderer, text.data(), text.size(), &error), -1) << text;
    take_error(error, said);
    EXPECT_EQ(said, message) << text;
  }
  EXPECT_EQ(render(kept.renderer, input, 3), before);
}

TEST(Library, MisuseIsAnErrorNotACrash) {
  char* error = nullptr;
  uint8_t byte = 0;
  EXPECT_EQ(vesko_render(nullptr, &byte, &byte, 1, &error), -1);
  std::string text;
  take_error(error, text);
  EXPECT_EQ(text, "vesko_render: the renderer, input and output must not be NULL");
  EXPECT_EQ(vesko_update_params(nullptr, "{}", 2, &error), -1);
  take_error(error, text);
  EXPECT_EQ(text, "vesko_update_params: the renderer must not be NULL");
  EXPECT_EQ(vesko_create(nullptr, 0, nullptr), nullptr);  // no error wanted, none given
  vesko_destroy(nullptr);
}

TEST(Library, TheSettingsTableAndVersion) {
  EXPECT_EQ(std::string(vesko_settings_json()).rfind("{\"settings\": [", 0), 0u);
  EXPECT_STRNE(vesko_version(), "");
}

// In a freshly started copy of this binary, with the drivers hidden from the GPU
// library before it first looks: the bring-up failure comes back as vesko-gpu's line,
// and nothing is printed.
void create_without_a_gpu() {
  setenv("VK_ICD_FILENAMES", "/nonexistent/icd.json", 1);
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl.json", 1);
  Created c;
  create(kGraded, c);
  _exit(c.renderer == nullptr && c.error == "GPU init failed: No GPU adapter found" ? 0 : 1);
}

TEST(LibraryDeathTest, ADeviceThatCannotBeBroughtUpIsAnError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(create_without_a_gpu(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
