#pragma once
// The sharing field of an open mode (bits 4-7), the same for the file access layer's
// FileOpenRW and for TFileStream's fm* bits, as the system's FILE_SHARE_* bits.
#include <cstdint>
#include <optional>

#include "platform/win32/Windows.h"

namespace pellorin {

// 0 and 1 share nothing, 2 reading, 3 writing, 4 both; above 4 is no valid mode (nothing).
std::optional<DWORD> ShareModeFor(std::uint32_t mode);

}  // namespace pellorin
