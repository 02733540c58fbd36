#include "main/signals.h"

#include <atomic>
#include <csignal>

namespace vesko {
namespace {

// 0 between frames, kInFrame while a frame is being rendered and written, or the
// number of a signal that arrived during the frame. The handler may run on any thread
// of the process (the GPU library starts its own), so the state is a lock-free atomic
// and every change that races with the handler is a compare-and-swap.
constexpr int kIdle = 0;
constexpr int kInFrame = -1;
std::atomic<int> state{kIdle};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

// Ends the process by `signo` under its default action. From inside the handler the
// signal is blocked until the handler returns, and is delivered right then.
void die_by(int signo) {
  std::signal(signo, SIG_DFL);
  std::raise(signo);
}

void on_stop_signal(int signo) {
  int expected = kInFrame;
  if (state.compare_exchange_strong(expected, signo)) return;  // held until the frame is out
  die_by(signo);                                               // between frames, or a second signal
}

}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or write interrupted by a held-back signal returns EINTR
  // and is retried by its loop, which is correct either way.
  action.sa_flags = 0;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void frame_started() { state.store(kInFrame); }

void frame_finished() {
  int expected = kInFrame;
  if (state.compare_exchange_strong(expected, kIdle)) return;
  die_by(expected);
}

}  // namespace vesko
