#include "main/signals.h"

#include <atomic>
#include <csignal>

namespace vesko {
namespace {

// The number of frames in flight in the low bits, and the number of a signal held back
// above them. The handler may run on any thread of the process (the reader and the GPU
// library have their own), so the state is one lock-free atomic and every change that
// races with the handler is a compare-and-swap.
constexpr int kSignalShift = 8;
constexpr int kCountMask = (1 << kSignalShift) - 1;
std::atomic<int> state{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

int frames_of(int s) { return s & kCountMask; }
int signal_of(int s) { return s >> kSignalShift; }

// Ends the process by `signo` under its default action. From inside the handler the
// signal is blocked until the handler returns, and is delivered right then.
void die_by(int signo) {
  std::signal(signo, SIG_DFL);
  std::raise(signo);
}

void on_stop_signal(int signo) {
  int s = state.load();
  for (;;) {
    // No frame to finish, or a second signal: end now.
    if (frames_of(s) == 0 || signal_of(s) != 0) die_by(signo);
    if (state.compare_exchange_weak(s, s | (signo << kSignalShift))) return;  // held until the frames are out
  }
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

bool frame_started() {
  int s = state.load();
  do {
    if (signal_of(s) != 0) return false;
  } while (!state.compare_exchange_weak(s, s + 1));
  return true;
}

void frame_finished() {
  const int before = state.fetch_sub(1);
  if (frames_of(before) == 1 && signal_of(before) != 0) die_by(signal_of(before));
}

}  // namespace vesko
