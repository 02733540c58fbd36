/*
 * Ends the process on failure. Messages go straight to stderr through write, bypassing stdio, and
 * the exit runs no cleanup.
 */
#include "main/exit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesko {
namespace {

void write_line_to_stderr(std::string_view text) {
  std::string line(text);
  line += '\n';
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    // Loops because write may take only part of the buffer; an interrupted call is retried.
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void fail(std::string_view message) {
  write_line_to_stderr(message);
  // std::_Exit skips stdio's flush, so pending stdout output is flushed here; fatal_internal does
  // not do this.
  std::fflush(stdout);
  std::_Exit(1);
}

void fatal_internal(std::string_view diagnostic) {
  write_line_to_stderr(std::string("vesko-gpu: internal error: ").append(diagnostic));
  std::_Exit(101);
}

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace vesko
