#pragma once
// A failure of the GPU after bring-up: a wait that did not complete, a mapping that
// failed, or an error or loss the device reported. The renderer throws it; the program
// reports it as a fatal internal error, the library returns it as an error text.
#include <stdexcept>

namespace vesko {

class GpuError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vesko
