#pragma once
// The filter loop: whole frames in from stdin, processed frames out to stdout.

namespace vesko {

class FrameFilter;

// Reads frames of the filter's size until the input ends, renders each (the first with
// the filter's first frame counter, then counting up) and writes it out before reading
// the next. Returns at the end of input (an incomplete last frame is dropped); read and
// write errors end the process with status 1, a GPU failure throws GpuError.
void run_frame_stream(FrameFilter& filter);

}  // namespace vesko
