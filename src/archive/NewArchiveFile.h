#pragma once
// A new archive file being written in place of whatever bears its name: its bytes go to a
// temporary file beside it, put at their positions (what is never put stays a hole), and only
// Commit syncs them and renames them over the name, so a full disk, a failure or a power cut
// before that leaves the old archive as it was.
#include <cstdint>
#include <span>
#include <string>

#include "support/UniqueFile.h"

namespace pellorin {

class NewArchiveFile {
public:
  // Creates the temporary file beside hostPath; Valid() tells whether that worked. A fifo, a
  // folder or a link at hostPath is never replaced (a fifo would hang the write), so Valid()
  // is false for them. First it removes from that folder the temporary files that copies and
  // new archives cut short left there (RemoveStaleCopyTemps, platform/CopyFile.h); its own is
  // held until it is renamed or removed, so that another run's sweep leaves it alone.
  explicit NewArchiveFile(const std::string& hostPath);
  // Without a Commit that succeeded, the temporary file is removed and the old archive stays.
  ~NewArchiveFile();
  NewArchiveFile(const NewArchiveFile&) = delete;
  NewArchiveFile& operator=(const NewArchiveFile&) = delete;

  bool Valid() const { return file_.Valid(); }
  // Writes bytes at position; false when the write fails or would reach 2 GiB.
  bool Put(std::uint64_t position, std::span<const std::uint8_t> bytes);
  // Syncs the bytes, renames them over hostPath and syncs its folder, then removes the rollback
  // journal of the archive replaced (left there, the first Open would only set it aside).
  // False when any of that fails; the temporary file is then gone.
  bool Commit();

private:
  std::string path_;
  std::string temp_;
  UniqueFile file_;
};

}  // namespace pellorin
