/*
 * Runs a program as a child with pipes on stdin, stdout and stderr, driving all three from the
 * test's thread through poll. ChildProcess forks and execs in its constructor; write queues bytes
 * and steps until they are sent, read_exact steps until enough stdout has arrived, and finish
 * closes stdin, drains both outputs and reaps the child. step is the one place input is written
 * and output read, sharing the pending buffer, the collected result and one deadline for the whole
 * run, past which the child is killed. run_process and run_vesko wrap a whole run in one call;
 * TempDir makes a scratch folder and removes it.
 */
#include "process/run_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vesko::test {
namespace {

using Clock = std::chrono::steady_clock;

// Setting -1 lets later calls and every fd >= 0 check treat the descriptor as closed.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// O_CLOEXEC keeps the pipe ends out of the exec'd child except the copies dup2 places on 0, 1 and
// 2; a stray copy of the stdin write end in the child would keep it from ever seeing end of input.
void make_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
}

// Non-blocking ends let step write and read only what fits now, so it never blocks outside poll.
void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Rounding up keeps poll from waking just before the time and spinning; a time already past gives
// 0.
int millis_until(Clock::time_point t, Clock::time_point now) {
  if (t <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(t - now).count());
}

// The read side of a pipe: appends what is there, closes the descriptor at the end
// of the stream. `limit` caps the bytes this call may take.
void read_available(int& fd, std::string& into, size_t limit) {
  // One read of at most 64 KiB and at most limit; end of stream, or an error other than EINTR or
  // EAGAIN, closes the descriptor, which tells the callers that stream is done.
  char chunk[65536];
  ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit));
  if (n > 0) {
    into.append(chunk, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close_fd(fd);
  }
}

}  // namespace

// Signal and timeout are printed only when set; stdout as its size, stderr in full.
std::ostream& operator<<(std::ostream& os, const ProcessResult& r) {
  os << "status " << r.status;
  if (r.signal != 0) os << ", signal " << r.signal;
  if (r.timed_out) os << ", timed out";
  return os << ", " << r.out.size() << " bytes on stdout, stderr \"" << r.err << "\"";
}

ChildProcess::ChildProcess(ProcessOptions options) : options_(std::move(options)) {
  // The test itself must survive writing to a child that has gone.
  std::signal(SIGPIPE, SIG_IGN);

  // argv points into argv_text, which must live until execv; argv0 lets argv[0] differ from the
  // program path.
  std::vector<std::string> argv_text;
  argv_text.push_back(options_.argv0.value_or(options_.program));
  argv_text.insert(argv_text.end(), options_.args.begin(), options_.args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // in stays at -1 when stdin is not a pipe, so the parent never touches it.
  int in[2] = {-1, -1}, out[2], err[2];
  if (options_.stdin_mode == StdinMode::kPipe) make_pipe(in);
  make_pipe(out);
  make_pipe(err);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // The child starts with the default SIGPIPE action, whatever the test set.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &action, nullptr);
    // 126 for a failed chdir and 127 for a failed exec keep the two apart in the status.
    if (options_.working_dir && ::chdir(options_.working_dir->c_str()) != 0) ::_exit(126);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // With kClosed, descriptor 0 is left closed in the child, which the closed-stdin tests rely
    // on.
    if (options_.stdin_mode == StdinMode::kPipe) {
      ::dup2(in[0], STDIN_FILENO);
    } else {
      ::close(STDIN_FILENO);
    }
    ::execv(options_.program.c_str(), argv.data());
    // Only write and _exit after a failed exec, so the child runs no exit handlers and flushes
    // none of the parent's copied buffers.
    static const char kMessage[] = "run_process: exec failed\n";
    ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    ::_exit(127);
  }

  // The parent closes the child's ends, so end of stream on stdout and stderr arrives once the
  // child closes them.
  if (options_.stdin_mode == StdinMode::kPipe) {
    ::close(in[0]);
    in_fd_ = in[1];
    set_non_blocking(in_fd_);
  }
  ::close(out[1]);
  ::close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  set_non_blocking(out_fd_);
  set_non_blocking(err_fd_);

  // The deadline covers the whole life of the object from here; the first piece of input may go at
  // once.
  const Clock::time_point now = Clock::now();
  deadline_ = now + options_.timeout;
  next_piece_ = now;
  piece_left_ = options_.piece_size;
}

// Without finish, the child is killed with SIGKILL and reaped, so none outlives the object.
ChildProcess::~ChildProcess() {
  if (!finished_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  close_fd(in_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

void ChildProcess::kill_for_time_out() {
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  result_.timed_out = true;
  // Status -1 marks a run that gave no exit status.
  result_.status = -1;
  result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  finished_ = true;
  close_fd(in_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
  ADD_FAILURE() << "child process killed after " << options_.timeout.count() << " s without finishing; "
                << result_;
}

// One round of poll; false once the run is finished, timed out or poll failed, true otherwise even
// when nothing was ready, so callers loop.
bool ChildProcess::step() {
  if (finished_) return false;
  Clock::time_point now = Clock::now();
  if (now >= deadline_) {
    kill_for_time_out();
    return false;
  }

  const bool has_input = pending_pos_ < pending_.size();
  // stdin closes only after every queued byte has gone and a close was asked for; that gives the
  // child its end of input.
  if (in_fd_ >= 0 && !has_input && close_in_when_done_) close_fd(in_fd_);
  // Between pieces, the stdin end is left out of poll until next_piece_.
  const bool input_due = in_fd_ >= 0 && has_input && now >= next_piece_;

  pollfd fds[3];
  nfds_t count = 0;
  int in_slot = -1, out_slot = -1, err_slot = -1;
  if (input_due) {
    in_slot = static_cast<int>(count);
    fds[count++] = {in_fd_, POLLOUT, 0};
  }
  if (out_fd_ >= 0) {
    out_slot = static_cast<int>(count);
    fds[count++] = {out_fd_, POLLIN, 0};
  }
  if (err_fd_ >= 0) {
    err_slot = static_cast<int>(count);
    fds[count++] = {err_fd_, POLLIN, 0};
  }
  // Waking at least each second and at the deadline keeps the timeout checked; a paused input
  // wakes when its next piece is due.
  Clock::time_point wake = std::min(deadline_, now + std::chrono::seconds(1));
  if (in_fd_ >= 0 && has_input && !input_due) wake = std::min(wake, next_piece_);
  int ready = ::poll(fds, count, millis_until(wake, now));
  if (ready < 0 && errno != EINTR) {
    ADD_FAILURE() << "poll: " << std::strerror(errno);
    return false;
  }
  if (ready <= 0) return true;

  if (in_slot >= 0 && fds[in_slot].revents != 0) {
    size_t size = pending_.size() - pending_pos_;
    // A write takes at most the rest of the current piece; a full piece restarts the count and
    // delays the next by piece_pause. With piece 7 and 10 bytes queued, 7 go, then the pause, then
    // 3.
    if (options_.piece_size > 0) size = std::min(size, piece_left_);
    ssize_t n = ::write(in_fd_, pending_.data() + pending_pos_, size);
    if (n > 0) {
      pending_pos_ += static_cast<size_t>(n);
      // A drained buffer is emptied so it does not keep growing over many writes.
      if (pending_pos_ == pending_.size()) {
        pending_.clear();
        pending_pos_ = 0;
      }
      if (options_.piece_size > 0) {
        piece_left_ -= static_cast<size_t>(n);
        if (piece_left_ == 0) {
          piece_left_ = options_.piece_size;
          next_piece_ = Clock::now() + options_.piece_pause;
        }
      }
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      // The child closed its stdin or has ended: the rest of the input is dropped.
      input_broken_ = true;
      pending_.clear();
      pending_pos_ = 0;
      close_fd(in_fd_);
    }
  }
  if (out_slot >= 0 && fds[out_slot].revents != 0) {
    size_t limit = SIZE_MAX;
    // Never take more than close_stdout_after bytes; once reached, the read end closes, so the
    // child's next write to stdout fails with a broken pipe.
    if (options_.close_stdout_after) limit = *options_.close_stdout_after - result_.out.size();
    read_available(out_fd_, result_.out, limit);
    if (options_.close_stdout_after && result_.out.size() >= *options_.close_stdout_after) {
      close_fd(out_fd_);
    }
  }
  if (err_slot >= 0 && fds[err_slot].revents != 0) read_available(err_fd_, result_.err, SIZE_MAX);
  return true;
}

// Returns false when stdin is not a pipe or already closed, the run ended, or the child stopped
// taking input; stdout and stderr keep being read meanwhile, so a child blocked on full output
// cannot stall the write.
bool ChildProcess::write(std::string_view bytes) {
  if (in_fd_ < 0) return false;
  pending_.append(bytes);
  while (in_fd_ >= 0 && pending_pos_ < pending_.size()) {
    if (!step()) return false;
  }
  return !input_broken_;
}

// Bytes handed out stay in result_.out, and out_taken_ marks how far; nullopt when stdout ends or
// the run stops before size bytes are there.
std::optional<std::string> ChildProcess::read_exact(size_t size) {
  while (result_.out.size() - out_taken_ < size) {
    if (out_fd_ < 0 || !step()) return std::nullopt;
  }
  std::string bytes = result_.out.substr(out_taken_, size);
  out_taken_ += size;
  return bytes;
}

void ChildProcess::close_stdin() {
  close_in_when_done_ = true;
  // With bytes still queued, the close waits for step to send them.
  if (pending_pos_ == pending_.size()) close_fd(in_fd_);
}

// After finish the pid may be gone, so nothing is sent.
void ChildProcess::send_signal(int signo) {
  if (!finished_ && pid_ > 0) ::kill(pid_, signo);
}

// Polls the unread byte count against the pipe's capacity every 5 ms, reading nothing; false when
// the capacity cannot be read, the child ended or the deadline passed.
bool ChildProcess::wait_until_stdout_is_full() {
  const int capacity = ::fcntl(out_fd_, F_GETPIPE_SZ);
  if (capacity <= 0) return false;
  while (Clock::now() < deadline_) {
    int pending = 0;
    if (::ioctl(out_fd_, FIONREAD, &pending) != 0) return false;
    if (pending >= capacity) return true;
    if (!running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A failing waitid also counts as not running.
bool ChildProcess::running() {
  if (finished_) return false;
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be collected by finish().
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

// Bounded by the run's deadline as well as by limit.
bool ChildProcess::wait_for_end(std::chrono::milliseconds limit) {
  const Clock::time_point until = std::min(deadline_, Clock::now() + limit);
  while (running()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// First drains until all three descriptors have closed, then polls waitpid every 5 ms until the
// child is reaped or the deadline kills it.
ProcessResult ChildProcess::finish() {
  close_stdin();
  while (!finished_ && (in_fd_ >= 0 || out_fd_ >= 0 || err_fd_ >= 0)) {
    if (!step()) break;
  }
  while (!finished_) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      finished_ = true;
      // Exactly one of status and signal is set from how the child ended; the other stays as it
      // was.
      if (WIFEXITED(status)) result_.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
      break;
    }
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      finished_ = true;
      break;
    }
    if (Clock::now() >= deadline_) {
      kill_for_time_out();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return result_;
}

ProcessResult run_process(const ProcessOptions& options, std::string_view input) {
  ChildProcess child(options);
  // Input is written only through a pipe; with stdin closed it is ignored.
  if (options.stdin_mode == StdinMode::kPipe) child.write(input);
  return child.finish();
}

// Only the arguments differ from the default options.
ProcessResult run_vesko(std::vector<std::string> args, std::string_view input) {
  ProcessOptions options;
  options.args = std::move(args);
  return run_process(options, input);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // TMPDIR when set and non-empty, else /tmp; mkdtemp replaces the XXXXXX in place.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/vesko-process-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  path_ = templ;
}

TempDir::~TempDir() {
  // Errors are ignored, so a destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write_file(const std::string& name, std::string_view content) const {
  std::string full = path_ + "/" + name;
  std::ofstream file(full, std::ios::binary);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The flush is checked, so a short write throws rather than leaving a partial file unnoticed;
  // the full path comes back.
  if (!file.flush()) throw std::runtime_error("cannot write " + full);
  return full;
}

}  // namespace vesko::test
