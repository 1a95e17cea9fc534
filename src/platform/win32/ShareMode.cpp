// The table from an open mode's sharing field to the FILE_SHARE_* bits.
#include "platform/win32/ShareMode.h"

#include <iterator>

namespace pellorin {

std::optional<DWORD> ShareModeFor(std::uint32_t mode) {
  static constexpr DWORD kShare[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  const std::uint32_t index = (mode & 0xF0u) >> 4;
  if (index >= std::size(kShare)) return std::nullopt;
  return kShare[index];
}

}  // namespace pellorin
