#include "archive/NewArchiveFile.h"

#include "archive/JournalFormat.h"
#include "archive/RPQFormat.h"
#include "support/FileLifecycle.h"

namespace pellorin {

NewArchiveFile::NewArchiveFile(const std::string& hostPath) {
  FileRemove(JournalPathFor(hostPath));
  FileRemove(hostPath);
  file_ = FileCreateNew(hostPath);
}

NewArchiveFile::~NewArchiveFile() { Close(); }

bool NewArchiveFile::Put(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  if (!Valid() || position + bytes.size() > kMaxFilePosition) return false;
  if (bytes.empty()) return true;
  if (FileSeekTo(file_, static_cast<std::int32_t>(position), FILE_BEGIN) != position) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint32_t put = FileWriteCount(file_, bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
    if (put == 0) return false;
    done += put;
  }
  return true;
}

bool NewArchiveFile::Close() {
  if (!Valid()) return false;
  const bool closed = FileCloseHandle(file_) != 0;
  file_ = INVALID_HANDLE_VALUE;
  return closed;
}

}  // namespace pellorin
