#include "main/frame_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "library/frame_filter.h"
#include "main/process.h"
#include "main/signals.h"
#include "webgpu/gpu_error.h"

namespace vesko {
namespace {

// Standard input through an 8 KiB buffer; a remainder of at least the buffer's size
// is read straight into the destination so large frames are not copied twice.
class InputReader {
 public:
  enum class Outcome { Frame, Ended, Failed };

  // Fills `dst` completely: Frame, or Ended when the input ended first, or Failed with
  // error() telling why.
  Outcome read_exact(uint8_t* dst, size_t size) {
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
      const bool direct = missing >= sizeof buffer_;
      ssize_t n = read_some(direct ? dst + got : buffer_, direct ? missing : sizeof buffer_);
      if (n < 0) return Outcome::Failed;
      if (n == 0) return Outcome::Ended;
      if (direct) {
        got += static_cast<size_t>(n);
      } else {
        pos_ = 0;
        len_ = static_cast<size_t>(n);
      }
    }
    return Outcome::Frame;
  }

  const std::string& error() const { return error_; }

 private:
  // One read; 0 at the end of input, -1 on an error. A closed descriptor reads as the end.
  ssize_t read_some(uint8_t* dst, size_t size) {
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, dst, size);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if (errno == EBADF) return 0;
      error_ = "stdin read error: " + os_error_text(errno);
      return -1;
    }
  }

  uint8_t buffer_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
  std::string error_;
};

// Reads whole frames on a thread of its own, so that the next frame comes in while the
// GPU renders the one before and the frame before that goes out. One frame at a time:
// start() names where it goes, wait() gives the outcome.
class FrameReader {
 public:
  using Outcome = InputReader::Outcome;

  explicit FrameReader(size_t frame_size) : frame_size_(frame_size), thread_([this] { run(); }) {}
  // Only once the last read has an outcome: a read in progress cannot be called off.
  ~FrameReader() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  void start(uint8_t* destination) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      destination_ = destination;
      reading_ = true;
    }
    changed_.notify_all();
  }
  // Whether the read started last has its outcome.
  bool done() {
    std::lock_guard<std::mutex> hold(mutex_);
    return !reading_;
  }
  Outcome wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] { return !reading_; });
    return outcome_;
  }
  // Why the input failed, after wait() said so.
  const std::string& error() const { return input_.error(); }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      changed_.wait(hold, [&] { return quit_ || reading_; });
      if (quit_) return;
      uint8_t* destination = destination_;
      hold.unlock();
      const Outcome outcome = input_.read_exact(destination, frame_size_);
      hold.lock();
      outcome_ = outcome;
      reading_ = false;
      changed_.notify_all();
    }
  }

  const size_t frame_size_;
  InputReader input_;  // used by the thread alone while a read is in progress
  std::mutex mutex_;
  std::condition_variable changed_;
  uint8_t* destination_ = nullptr;
  bool reading_ = false;
  bool quit_ = false;
  Outcome outcome_ = Outcome::Ended;
  std::thread thread_;  // last: it starts once everything above is ready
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
