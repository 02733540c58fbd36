#include "main/init_loading.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "main/process.h"
#include "main/utf8.h"

namespace vesko {
namespace {

[[noreturn]] void fail_file(std::string_view path, std::string_view reason) {
  fail(std::string("Failed to read init JSON file ").append(path).append(": ").append(reason));
}

std::string read_file(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail_file(path, os_error_text(errno));

  std::string content;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_file(path, os_error_text(errno));  // a directory fails here
    if (n == 0) break;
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
