#pragma once
// A new archive file being written: made afresh at a path, its bytes put at their positions
// (what is never put stays a hole), closed when it goes.
#include <cstdint>
#include <span>
#include <string>

#include "support/FileAccess.h"

namespace pellorin {

class NewArchiveFile {
public:
  // Removes the file at hostPath and the rollback journal beside it (left there, the journal
  // would roll the new archive back at its first Open), then creates the file; Valid() tells
  // whether that worked.
  explicit NewArchiveFile(const std::string& hostPath);
  ~NewArchiveFile();
  NewArchiveFile(const NewArchiveFile&) = delete;
  NewArchiveFile& operator=(const NewArchiveFile&) = delete;

  bool Valid() const { return file_ != INVALID_HANDLE_VALUE; }
  // Writes bytes at position; false when the write fails or would reach 2 GiB.
  bool Put(std::uint64_t position, std::span<const std::uint8_t> bytes);
  // Closes the file; false when it was not open or the close failed.
  bool Close();

private:
  FileHandle file_;
};

}  // namespace pellorin
