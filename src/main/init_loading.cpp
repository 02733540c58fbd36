#include "main/init_loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "main/process.h"
#include "base/utf8.h"

namespace vesko {
namespace {

constexpr size_t kMaxInitFileBytes = size_t{64} << 20;
constexpr const char* kTooLarge = "the file is larger than the 64 MiB an init message may have";

[[noreturn]] void fail_file(std::string_view path, std::string_view reason) {
  fail(std::string("Failed to read init JSON file ").append(path).append(": ").append(reason));
}

std::string read_file(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail_file(path, os_error_text(errno));

  // A regular file that is too large is refused before reading; anything else (a
  // device such as /dev/zero, a FIFO) is refused once more than the limit has arrived.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) > kMaxInitFileBytes) {
    fail_file(path, kTooLarge);
  }

  std::string content;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_file(path, os_error_text(errno));  // a directory fails here
    if (n == 0) break;
    if (content.size() + static_cast<size_t>(n) > kMaxInitFileBytes) fail_file(path, kTooLarge);
    content.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(content)) fail_file(path, "stream did not contain valid UTF-8");
  return content;
}

}  // namespace

bool is_inline_init(std::string_view argument) {
  size_t skip = leading_white_space_bytes(argument);
  return skip < argument.size() && argument[skip] == '{';
}

std::string load_init_text(std::string_view argument) {
  if (is_inline_init(argument)) return std::string(argument);
  // The path is taken verbatim: not trimmed, not expanded. An argument cannot hold a
  // NUL byte, so the path is always a complete C string.
  return read_file(std::string(argument));
}

}  // namespace vesko
