/*
 * Reads fixed-size frames from standard input on a worker thread. InputReader keeps an 8 KiB
 * buffer, and its leftover bytes carry into the next frame. FrameReader's thread sleeps on the
 * condition variable until start() hands it a destination or the destructor sets quit_. It then
 * reads outside the lock, stores the outcome and clears reading_, which done() polls and wait()
 * blocks on.
 */
#include "main/frame_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "main/process.h"

namespace vesko {

// Example: 10000 bytes wanted with the buffer empty is at least 8192, so the read goes straight
// into dst; if 3000 arrive, the 7000 still missing refill the buffer and are copied from it.
InputReader::Outcome InputReader::read_exact(uint8_t* dst, size_t size) {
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
    // A short last frame also gives Ended, and its partial bytes stay in dst.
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

ssize_t InputReader::read_some(uint8_t* dst, size_t size) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, dst, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EBADF) return 0;
    error_ = "stdin read error: " + os_error_text(errno);
    return -1;
  }
}

FrameReader::FrameReader(size_t frame_size) : frame_size_(frame_size), thread_([this] { run(); }) {}

FrameReader::~FrameReader() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FrameReader::start(uint8_t* destination) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    destination_ = destination;
    reading_ = true;
  }
  changed_.notify_all();
}

bool FrameReader::done() {
  std::lock_guard<std::mutex> hold(mutex_);
  return !reading_;
}

FrameReader::Outcome FrameReader::wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return !reading_; });
  return outcome_;
}

void FrameReader::run() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    changed_.wait(hold, [&] { return quit_ || reading_; });
    if (quit_) return;
    uint8_t* destination = destination_;
    // The lock is released during the read so that callers of done() and start() are not blocked;
    // destination was copied out first.
    hold.unlock();
    const Outcome outcome = input_.read_exact(destination, frame_size_);
    hold.lock();
    outcome_ = outcome;
    reading_ = false;
    changed_.notify_all();
  }
}

}  // namespace vesko
