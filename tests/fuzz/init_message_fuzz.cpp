// libFuzzer target for the init message: the program's own path from init text to
// what reaches the GPU, without a GPU. Text that is not UTF-8 is refused before the
// parser, as the program does. An accepted message has its renderer inputs checked,
// its pass plan made and every pass record computed; a table is laid out as texels.
// A NaN in any record, or an infinity or NaN in a LUT texel, is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "params/init_message.h"
#include "renderer/frame_plan.h"
#include "renderer/gpu_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!is_valid_utf8(text)) return 0;
  std::string error;
  std::optional<InitMessage> message = parse_init_message(text, error);
  if (!message) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }

  // The size and length checks come first in the program; the records only need a
  // frame size the renderer accepts, so other sizes are mapped into range here.
  const std::vector<float>* lut = message->lut ? &*message->lut : nullptr;
  (void)check_renderer_inputs(message->width, message->height, lut);
  const uint32_t width = message->width % kMaxFrameSide + 1;
  const uint32_t height = message->height % kMaxFrameSide + 1;

  for (uint32_t frame_index : {1u, 0xffffffffu}) {
    for (Pass pass : plan_frame(message->params, lut != nullptr)) {
      const EffectRecord record = pass_record(pass, message->params, {width, height, frame_index});
      std::vector<float> values(record.size() / sizeof(float));
      std::memcpy(values.data(), record.data(), record.size());
      for (float v : values) {
        if (std::isnan(v)) __builtin_trap();
      }
    }
  }

  if (lut && !lut->empty()) {
    // The table repeated to full size, so every value the message holds is laid out.
    std::vector<float> full(kLutTexels * 3);
    for (size_t i = 0; i < full.size(); ++i) full[i] = (*lut)[i % lut->size()];
    for (uint16_t texel : lut_texels(full)) {
      if ((texel & 0x7c00u) == 0x7c00u) __builtin_trap();  // infinity or NaN
    }
  }
  return 0;
}
