#include "archive/ReadAt.h"

namespace pellorin {

bool ReadAt(FileHandle handle, std::uint32_t position, std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (position > kMaxFilePosition || bytes.size() > kMaxFilePosition - position) return false;
  if (FileSeekTo(handle, static_cast<std::int32_t>(position), FILE_BEGIN) != position) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::uint32_t got = FileReadCount(handle, bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
    if (got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace pellorin
