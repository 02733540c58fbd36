#pragma once
// The filter loop: whole frames in from stdin, processed frames out to stdout.
#include <cstdint>

namespace vesko {

class GpuRenderer;

// Reads frames of width x height x 4 bytes until the input ends, renders each and
// writes it out before reading the next. Returns at the end of input (an incomplete
// last frame is dropped); read and write errors end the process with status 1.
void run_frame_stream(GpuRenderer& renderer, uint32_t width, uint32_t height);

}  // namespace vesko
