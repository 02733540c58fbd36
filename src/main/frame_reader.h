#pragma once
// Whole frames from standard input, read on a thread of their own, so that the next
// frame comes in while the GPU renders the one before and the frame before that goes
// out.
#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vesko {

// Standard input through an 8 KiB buffer; a remainder of at least the buffer's size
// is read straight into the destination so large frames are not copied twice.
class InputReader {
 public:
  enum class Outcome { Frame, Ended, Failed };

  // Fills `dst` completely: Frame, or Ended when the input ended first, or Failed with
  // error() telling why.
  Outcome read_exact(uint8_t* dst, size_t size);
  const std::string& error() const { return error_; }

 private:
  // One read; 0 at the end of input, -1 on an error. A closed descriptor reads as the end.
  ssize_t read_some(uint8_t* dst, size_t size);

  uint8_t buffer_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
  std::string error_;
};

// One frame at a time: start() names where it goes, wait() gives the outcome.
class FrameReader {
 public:
  using Outcome = InputReader::Outcome;

  explicit FrameReader(size_t frame_size);
  // Only once the last read has an outcome: a read in progress cannot be called off.
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  void start(uint8_t* destination);
  // Whether the read started last has its outcome.
  bool done();
  Outcome wait();
  // Why the input failed, after wait() said so.
  const std::string& error() const { return input_.error(); }

 private:
  void run();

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

}  // namespace vesko
