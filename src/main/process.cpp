#include "main/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

namespace vesko {
namespace {

// Called when an allocation fails anywhere in the program. It must not allocate
// itself, so the line is a constant written in one call.
void out_of_memory() {
  static const char kLine[] = "Out of memory\n";
  ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)ignored;
  std::_Exit(kOutOfMemoryStatus);
}

}  // namespace

void prepare_process() {
  std::set_new_handler(out_of_memory);
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free descriptor, which is this one.
      int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened > fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
}

}  // namespace vesko
