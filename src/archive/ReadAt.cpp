/*
 * Moves a whole byte range between memory and a file: both functions check and seek through one
 * helper, then repeat the transfer until the span is used up.
 */
#include "archive/ReadAt.h"

namespace pellorin {
namespace {

bool SeekForRange(FileHandle handle, std::uint32_t position, std::size_t size) {
  // The size is compared with the room left because position + size could wrap; the first test
  // keeps that subtraction from going below zero.
  if (position > kMaxFilePosition || size > kMaxFilePosition - position) return false;
  return FileSeekTo(handle, static_cast<std::int32_t>(position), FILE_BEGIN) == position;
}

}  // namespace

bool ReadAt(FileHandle handle, std::uint32_t position, std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (!SeekForRange(handle, position, bytes.size())) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::uint32_t got = FileReadCount(handle, bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
    // Without this exit, a file that ends early would loop for ever.
    if (got == 0) return false;
    done += got;
  }
  return true;
}

bool WriteAllAt(FileHandle handle, std::uint32_t position, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (!SeekForRange(handle, position, bytes.size())) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::uint32_t put = FileWriteCount(handle, bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
    if (put == 0) return false;
    done += put;
  }
  return true;
}

}  // namespace pellorin
