/*
 * Exposes the active alternative of an effect record as a pointer to its bytes and their size,
 * empty for none.
 */
#include "effects/records.h"

namespace vesko {

RecordBytes bytes_of(const EffectRecord& record) {
  return std::visit(
      [](const auto& r) -> RecordBytes {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) {
          return {};
        } else {
          return {&r, sizeof r};
        }
      },
      record.value);
}

}  // namespace vesko
