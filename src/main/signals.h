#pragma once
// SIGTERM and SIGINT in the frame loop. While no frame is in flight (waiting for input)
// the first signal ends the process at once. While frames are in flight (read whole,
// not yet written) it is held back: no new frame starts, the frames in flight go out
// whole, then the process ends. Either way the process ends by the signal itself under
// its default action, so the host sees the usual status. A second signal while one is
// held back ends the process at once.

namespace vesko {

// Installs the handlers. Until then the signals have their default action.
void install_stop_signals();

// Brackets each frame from the moment it has been read whole until it has been
// written. frame_started is false, and the frame must not start, when a signal is
// being held back.
bool frame_started();
void frame_finished();  // ends the process here if a signal was held back for the last frame in flight

}  // namespace vesko
