#pragma once
// Reading and writing a whole range of a file through the file access layer.
#include <cstdint>
#include <span>

#include "support/FileAccess.h"

namespace pellorin {

// Seeks to position and reads bytes.size() bytes, going on after short reads; false when the
// seek fails or the file ends first. An empty range reads nothing and succeeds.
bool ReadAt(FileHandle handle, std::uint32_t position, std::span<std::uint8_t> bytes);

// Seeks to position and writes all of bytes, going on after short writes; false when the
// range would reach 2 GiB, the seek fails or a write takes nothing. An empty range writes
// nothing and succeeds.
bool WriteAllAt(FileHandle handle, std::uint32_t position, std::span<const std::uint8_t> bytes);

}  // namespace pellorin
