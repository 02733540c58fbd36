// vesko-gpu: reads raw RGBA8 frames on stdin, gives them a film look on the GPU and
// writes them to stdout. Usage: vesko-gpu <init-json|init-json-file>
#include <memory>
#include <string>
#include <variant>

#include "main/frame_stream.h"
#include "main/info_options.h"
#include "main/init_loading.h"
#include "main/process.h"
#include "main/utf8.h"
#include "params/init_message.h"
#include "renderer/gpu_renderer.h"

int main(int argc, char** argv) {
  using namespace vesko;
  prepare_process();

  if (argc < 2) fail(kUsage);
  const std::string_view argument = argv[1];
  if (auto status = run_info_option(argument)) return *status;
  if (!is_valid_utf8(argv[0]) || !is_valid_utf8(argument)) {
    fatal_internal("the program path or the init argument is not valid UTF-8");
  }

  std::string text = load_init_text(argument);
  std::string error;
  std::optional<InitMessage> message = parse_init_message(text, error);
  if (!message) fail("Failed to parse init JSON: " + error);

  const LutInput lut(message->lut ? &*message->lut : nullptr, message->lut_size);
  if (auto problem = check_renderer_inputs(message->width, message->height, lut)) fail(*problem);

  // The counter is incremented before each frame: start one below the first frame's value.
  auto created =
      GpuRenderer::create(message->width, message->height, message->params, lut, message->first_frame - 1u);
  if (auto* failure = std::get_if<std::string>(&created)) fail("GPU init failed: " + *failure);
  auto renderer = std::get<std::unique_ptr<GpuRenderer>>(std::move(created));

  run_frame_stream(*renderer, message->width, message->height);

  renderer.reset();
  message.reset();
  return 0;
}
