#pragma once
// Runs a program as a child process with pipes on all three standard streams: the
// test decides what goes into stdin and when, and gets stdout, stderr and the exit
// status back. A poll loop serves all pipes at once, so a child that writes a lot
// while the test is still writing never deadlocks. Every run has a time-out after
// which the child is killed and the test fails.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::test {

struct ProcessResult {
  std::string out;  // everything read from stdout
  std::string err;  // everything read from stderr
  int status = -1;  // exit status, -1 when the child did not exit normally
  int signal = 0;   // the signal that ended the child, 0 when it exited
  bool timed_out = false;
};

std::ostream& operator<<(std::ostream& os, const ProcessResult& r);

enum class StdinMode {
  kPipe,    // a pipe the test writes to
  kClosed,  // descriptor 0 closed in the child before the program starts
};

struct ProcessOptions {
  std::string program = VESKO_BINARY;
  std::optional<std::string> argv0;        // default: `program`
  std::vector<std::string> args;           // raw bytes each; no NUL inside
  std::optional<std::string> working_dir;  // default: the test's own
  StdinMode stdin_mode = StdinMode::kPipe;
  // Input is written in pieces of this many bytes (0: as fast as the pipe takes it),
  // with `piece_pause` between two pieces.
  size_t piece_size = 0;
  std::chrono::milliseconds piece_pause{0};
  // The test closes its read end of stdout once this many bytes have arrived (it
  // keeps exactly that many) and goes on feeding input.
  std::optional<size_t> close_stdout_after;
  std::chrono::seconds timeout{120};
};

// A started child the test talks to step by step (for example a host that sends a
// frame and waits for the result before the next one). The time-out counts from
// the start. The destructor kills a child that is still running.
class ChildProcess {
 public:
  explicit ChildProcess(ProcessOptions options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes all bytes to stdin (in the configured pieces); false when the child
  // stopped reading (broken pipe) or the time ran out.
  bool write(std::string_view bytes);
  // Exactly `size` further bytes of stdout; nothing when stdout ended first or the
  // time ran out.
  std::optional<std::string> read_exact(size_t size);
  // Closes stdin once the queued input is written.
  void close_stdin();
  // Sends `signo` to the child (nothing once it has been waited for).
  void send_signal(int signo);
  // Waits, reading nothing, until the child's stdout pipe holds all it can: a child
  // writing more than that in one go is then blocked inside that write. False when
  // stdout ended or the time ran out.
  bool wait_until_stdout_is_full();
  // Whether the child has not ended yet (an ended child stays to be collected by finish).
  bool running();
  // Waits up to `limit`, reading nothing, for the child to end; true when it has.
  bool wait_for_end(std::chrono::milliseconds limit);
  // Closes stdin, reads stdout and stderr to their end and waits for the child.
  // `out` holds every stdout byte, those already handed out by read_exact included.
  ProcessResult finish();

 private:
  // One round of the poll loop over the open pipes; false once the time is up.
  bool step();
  void kill_for_time_out();

  ProcessOptions options_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point next_piece_;
  pid_t pid_ = -1;
  int in_fd_ = -1, out_fd_ = -1, err_fd_ = -1;
  std::string pending_;  // queued input; bytes before pending_pos_ are written
  size_t pending_pos_ = 0;
  size_t piece_left_ = 0;  // bytes of the current piece still to write
  bool close_in_when_done_ = false;
  bool input_broken_ = false;
  size_t out_taken_ = 0;  // stdout bytes handed out by read_exact
  ProcessResult result_;
  bool finished_ = false;
};

// Starts the child, writes `input` to its stdin (unless stdin is closed), closes
// stdin and collects everything until the child has ended.
ProcessResult run_process(const ProcessOptions& options, std::string_view input = {});

// The binary under test with the given arguments and input.
ProcessResult run_vesko(std::vector<std::string> args, std::string_view input = {});

// A fresh directory made with mkdtemp under $TMPDIR (or /tmp), removed with its
// content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes `content` to the file `name` in the directory; returns its full path.
  std::string write_file(const std::string& name, std::string_view content) const;

 private:
  std::string path_;
};

}  // namespace vesko::test
