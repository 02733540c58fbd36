#include "main/frame_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "library/frame_filter.h"
#include "main/frame_reader.h"
#include "main/process.h"
#include "main/signals.h"
#include "webgpu/gpu_error.h"

namespace vesko {
namespace {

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

void write_oldest(FrameFilter& filter) {
  filter.finish(write_frame);
  frame_finished();
}

void stream(FrameFilter& filter, FrameReader& reader) {
  uint32_t counter = filter.first_frame();  // wraps modulo 2^32
  uint8_t* frame = filter.frame_input();    // straight into the renderer's upload buffer
  reader.start(frame);
  // The first frame has the machine to itself: the second is neither read nor rendered
  // beside it, which would delay the first result the host sees.
  bool first = true;
  // Submits the frame just read in and sets the reader on the next.
  auto submit = [&] {
    filter.submit(frame, counter++);
    frame = filter.frame_input();
    if (!first) reader.start(frame);
  };
  for (;;) {
    if (filter.frames_in_flight() == 0) {
      // Nothing to overlap with: wait for the input.
      if (reader.wait() != FrameReader::Outcome::Frame || !frame_started()) return;
      submit();
      continue;
    }
    // One frame renders while the next comes in. Once the GPU is done with it, the next
    // frame, if it is all there, starts rendering while this one goes out; if it is
    // not, this one goes out anyway, so a host that waits for each result gets it.
    filter.wait_oldest();
    if (!first && reader.done() && reader.wait() == FrameReader::Outcome::Frame && frame_started()) submit();
    write_oldest(filter);
    if (first) {
      first = false;
      reader.start(frame);
    }
  }
}

}  // namespace

void run_frame_stream(FrameFilter& filter) {
  enlarge_pipes(filter.frame_bytes());
  install_stop_signals();
  FrameReader reader(filter.frame_bytes());
  try {
    stream(filter, reader);
  } catch (const GpuError& e) {
    // Ended here, not by unwinding, which would free the upload buffers under a read in
    // progress.
    fatal_internal(e.what());
  }
  if (reader.wait() == FrameReader::Outcome::Failed) fail(reader.error());
}

}  // namespace vesko
