#pragma once
// The filter loop: whole frames in from stdin, processed frames out to stdout.

namespace vesko {

class FrameFilter;

// Reads frames of the filter's size until the input ends, renders each (the first with
// the filter's first frame counter, then counting up) and writes it out, one output
// frame per whole input frame, in order. The next frame is read while one renders, but
// a frame never waits for input to go out. Returns at the end of input (an incomplete
// last frame is dropped); read and write errors end the process with status 1 once the
// frames read before have gone out, a GPU failure with the internal-error status.
void run_frame_stream(FrameFilter& filter);

}  // namespace vesko
