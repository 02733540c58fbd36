// vesko-gpu: reads raw RGBA frames (8 or 16 bits a channel) on stdin, gives them a film
// look on the GPU and writes them to stdout. Usage: vesko-gpu <init-json|init-json-file>
#include <memory>
#include <string>
#include <variant>

#include "base/utf8.h"
#include "library/frame_filter.h"
#include "main/frame_stream.h"
#include "main/info_options.h"
#include "main/init_loading.h"
#include "main/process.h"
#include "webgpu/gpu_error.h"

int main(int argc, char** argv) {
  using namespace vesko;
  prepare_process();

  if (argc < 2) fail(kUsage);
  const std::string_view argument = argv[1];
  if (auto status = run_info_option(argument)) return *status;
  if (!is_valid_utf8(argv[0]) || !is_valid_utf8(argument)) {
    fatal_internal("the program path or the init argument is not valid UTF-8");
  }

  try {
    auto created = FrameFilter::create(load_init_text(argument));
    if (auto* failure = std::get_if<std::string>(&created)) fail(*failure);
    auto filter = std::get<std::unique_ptr<FrameFilter>>(std::move(created));
    run_frame_stream(*filter);
  } catch (const GpuError& e) {
    fatal_internal(e.what());
  }
  return 0;
}
