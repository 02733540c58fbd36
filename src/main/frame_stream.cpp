#include "main/frame_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "library/frame_filter.h"
#include "main/process.h"
#include "main/signals.h"

namespace vesko {
namespace {

// Standard input through an 8 KiB buffer; a remainder of at least the buffer's size
// is read straight into the destination so large frames are not copied twice.
class InputReader {
 public:
  // Fills `dst` completely; false when the input ended first.
  bool read_exact(uint8_t* dst, size_t size) {
    size_t got = 0;
    while (got < size) {
      if (pos_ < len_) {
        size_t take = std::min(len_ - pos_, size - got);
        std::memcpy(dst + got, buffer_ + pos_, take);
        pos_ += take;
        got += take;
        continue;
      }
      size_t missing = size - got;
      if (missing >= sizeof buffer_) {
        size_t n = read_some(dst + got, missing);
        if (n == 0) return false;
        got += n;
      } else {
        size_t n = read_some(buffer_, sizeof buffer_);
        if (n == 0) return false;
        pos_ = 0;
        len_ = n;
      }
    }
    return true;
  }

 private:
  // One read; 0 at the end of input. A closed descriptor reads as the end.
  static size_t read_some(uint8_t* dst, size_t size) {
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, dst, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      if (errno == EBADF) return 0;
      fail("stdin read error: " + os_error_text(errno));
    }
  }

  uint8_t buffer_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
};

// Writes the whole frame. Nothing is buffered in the process, so once this returns
// the frame has been handed to the operating system: it is already flushed.
void write_frame(const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EBADF) return;  // no output to write to: discarded
    if (n < 0) fail("stdout write error: " + os_error_text(errno));
    if (n == 0) fail("stdout write error: failed to write whole buffer");
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Frames are megabytes; the default pipe holds 64 KiB, so moving one takes a hundred
// round trips between the host and this process. A larger pipe (where the streams are
// pipes and the system allows it) lets the host write ahead while a frame renders.
void enlarge_pipes(size_t frame_size) {
  const int wanted = static_cast<int>(std::min<size_t>(frame_size, size_t{1} << 20));
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    int current = fcntl(fd, F_GETPIPE_SZ);
    if (current > 0 && current < wanted) (void)fcntl(fd, F_SETPIPE_SZ, wanted);
  }
}

}  // namespace

void run_frame_stream(FrameFilter& filter) {
  const size_t frame_size = filter.frame_bytes();
  uint32_t counter = filter.first_frame();  // wraps modulo 2^32
  std::vector<uint8_t> input;
  InputReader reader;
  enlarge_pipes(frame_size);
  install_stop_signals();
  for (;;) {
    // Straight into the renderer's upload buffer where it can take the frame as read.
    uint8_t* frame = filter.frame_input();
    if (!frame) {
      input.resize(frame_size);
      frame = input.data();
    }
    if (!reader.read_exact(frame, frame_size)) break;
    frame_started();  // SIGTERM and SIGINT wait until this frame is out
    filter.render(frame, counter++, write_frame);
    frame_finished();
  }
}

}  // namespace vesko
