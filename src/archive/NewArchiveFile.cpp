/*
 * Builds an archive under a temporary name and swaps it into place with one rename. The
 * constructor opens the temporary file, Put calls fill it in any order, and Commit finishes it.
 * Without an open handle, Put and Commit return false and the destructor does nothing.
 */
#include "archive/NewArchiveFile.h"

#include <random>

#include "archive/JournalFormat.h"
#include "platform/CopyFile.h"
#include "platform/CopyTempName.h"
#include "platform/FolderSync.h"
#include "platform/PathLook.h"
#include "platform/WinPath.h"
#include "support/FileLifecycle.h"

namespace pellorin {

NewArchiveFile::NewArchiveFile(const std::string& hostPath) : path_(hostPath) {
  const PathLook there = LookAtPath(path_, Links::NotFollowed);
  if (SomethingThere(there) && there.kind != PathKind::File) return;
  RemoveStaleCopyTemps(ExtractFilePath(path_));
  temp_ = ExtractFilePath(path_) + CopyTempName(ExtractFileName(path_), std::random_device()());
  file_ = UniqueFile(FileCreateNew(temp_));
}

NewArchiveFile::~NewArchiveFile() {
  if (!Valid()) return;
  file_.Close();  // before its removal, which Windows refuses for a file still open
  FileRemove(temp_);
}

bool NewArchiveFile::Put(std::uint64_t position, std::span<const std::uint8_t> bytes) {
  if (!Valid() || position + bytes.size() > kMaxFilePosition) return false;
  if (bytes.empty()) return true;
  if (FileSeekTo(file_.Get(), static_cast<std::int32_t>(position), FILE_BEGIN) != position) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint32_t put =
        FileWriteCount(file_.Get(), bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
    // A short write goes round again for the rest, but a count of 0 would loop forever.
    if (put == 0) return false;
    done += put;
  }
  return true;
}

bool NewArchiveFile::Commit() {
  if (!Valid()) return false;
  const bool synced = FileSync(file_.Get());
  const bool closed = file_.Close();
  // Short-circuiting keeps bytes that failed to sync from taking the archive's name.
  if (!synced || !closed || !FileRename(temp_, path_) || !SyncFolderOf(path_)) {
    FileRemove(temp_);
    return false;
  }
  // The old journal goes only after the rename is synced; otherwise a power cut could bring back
  // the old archive without its rollback.
  const std::string journal = path_ + std::string(kJournalSuffix);
  return !SomethingThere(LookAtPath(journal, Links::NotFollowed)) || (FileRemove(journal) && SyncFolderOf(journal));
}

}  // namespace pellorin
