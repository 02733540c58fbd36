#pragma once
// SIGTERM and SIGINT in the frame loop. Between frames (reading included) the first
// signal ends the process at once. While a frame is rendered and written it is held
// back: the frame goes out whole, then the process ends. Either way the process ends
// by the signal itself under its default action, so the host sees the usual status.
// A second signal while a frame is held back ends the process at once.

namespace vesko {

// Installs the handlers. Until then the signals have their default action.
void install_stop_signals();

// Brackets the rendering and writing of one frame.
void frame_started();
void frame_finished();  // ends the process here if a signal arrived during the frame

}  // namespace vesko
