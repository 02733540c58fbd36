#pragma once
#include "main/exit.h"

namespace vesko {

// The status of a failed allocation: a reported failure, like a read error.
inline constexpr int kOutOfMemoryStatus = 1;

// Makes a failed allocation anywhere end the process with "Out of memory" and
// kOutOfMemoryStatus instead of an abort, ignores SIGPIPE (a vanished reader becomes
// a write error) and opens any of descriptors 0, 1 and 2 that is closed on /dev/null.
void prepare_process();

}  // namespace vesko
