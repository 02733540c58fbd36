#pragma once
#include "base/exit.h"

namespace vesko {

// Ignores SIGPIPE (a vanished reader becomes a write error) and opens any of
// descriptors 0, 1 and 2 that is closed on /dev/null.
void prepare_process();

}  // namespace vesko
