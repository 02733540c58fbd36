#pragma once
// A helper program run from inside the host: no shell, standard input from /dev/null,
// both output streams collected.
#include <string>
#include <vector>

namespace vesko::frei0r {

struct ChildResult {
  int status = -1;  // the exit status, or -1 when it did not start or was killed
  std::string out, err;
};

// Runs `args` (args[0] looked up on PATH) and waits for it.
ChildResult run_child(const std::vector<std::string>& args);

}  // namespace vesko::frei0r
