#include "archive/JournalRecovery.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "archive/JournalFormat.h"
#include "archive/LittleEndian.h"
#include "archive/ReadAt.h"
#include "platform/FindFile.h"
#include "platform/FolderSync.h"
#include "platform/WinPath.h"
#include "support/Checksum.h"
#include "support/FileLifecycle.h"

namespace pellorin {
namespace {

constexpr std::uint32_t kChunk = 1u << 20;

// Mode 0x02: reading and writing, shared with nobody, so that the journal of an update
// still under way in another program (which holds it locked) is never taken for a dead one.
constexpr std::uint32_t kJournalOpenMode = 0x02;

struct SavedRange {
  std::uint32_t dataOffset;  // where the old bytes lie in the journal
  std::uint32_t position;    // where they belong in the archive
  std::uint32_t length;
};

// The whole, checked records from the start of the journal, up to the first that is not;
// nothing when the journal cannot be read.
std::optional<std::vector<SavedRange>> WholeRecords(FileHandle journal, std::uint32_t journalLength,
                                                    const JournalHead& head, std::vector<std::uint8_t>& buffer) {
  std::vector<SavedRange> records;
  std::uint64_t at = kJournalHeadSize;
  std::array<std::uint8_t, kRecordStartSize> startBytes{};
  std::array<std::uint8_t, kRecordCheckSize> checkBytes{};
  while (at + kRecordStartSize + kRecordCheckSize <= journalLength) {
    if (!ReadAt(journal, static_cast<std::uint32_t>(at), startBytes)) return std::nullopt;
    const RecordStart start = DecodeRecordStart(startBytes);
    const std::uint64_t dataOffset = at + kRecordStartSize;
    const std::uint64_t end = dataOffset + start.length + kRecordCheckSize;
    if (start.length == 0 || std::uint64_t{start.position} + start.length > head.archiveLength || end > journalLength)
      break;
    std::uint32_t check = Crc32(head.seed, startBytes);
    for (std::uint32_t done = 0; done < start.length;) {
      const std::uint32_t n = std::min(kChunk, start.length - done);
      buffer.resize(n);
      if (!ReadAt(journal, static_cast<std::uint32_t>(dataOffset + done), buffer)) return std::nullopt;
      check = Crc32(check, buffer);
      done += n;
    }
    if (!ReadAt(journal, static_cast<std::uint32_t>(end - kRecordCheckSize), checkBytes)) return std::nullopt;
    if (LoadLE32(checkBytes, 0) != check) break;
    records.push_back({static_cast<std::uint32_t>(dataOffset), start.position, start.length});
    at = end;
  }
  return records;
}

bool CopyBack(FileHandle archive, FileHandle journal, const SavedRange& range, std::vector<std::uint8_t>& buffer) {
  for (std::uint32_t done = 0; done < range.length;) {
    const std::uint32_t n = std::min(kChunk, range.length - done);
    buffer.resize(n);
    if (!ReadAt(journal, range.dataOffset + done, buffer) || !WriteAllAt(archive, range.position + done, buffer))
      return false;
    done += n;
  }
  return true;
}

}  // namespace

Restore RestoreFromJournal(FileHandle archive, FileHandle journal) {
  const std::uint32_t journalLength = FileLength(journal);
  if (journalLength == INVALID_SET_FILE_POINTER) return Restore::Failed;
  std::array<std::uint8_t, kJournalHeadSize> headBytes{};
  if (journalLength < kJournalHeadSize) return Restore::NotStarted;
  if (!ReadAt(journal, 0, headBytes)) return Restore::Failed;
  const std::optional<JournalHead> head = DecodeJournalHead(headBytes);
  if (!head) return Restore::NotStarted;
  const std::uint32_t archiveLength = FileLength(archive);
  if (archiveLength == INVALID_SET_FILE_POINTER) return Restore::Failed;
  if (archiveLength < head->archiveLength) return Restore::Foreign;

  // Every record is checked before the first is written back.
  std::vector<std::uint8_t> buffer;
  const std::optional<std::vector<SavedRange>> records = WholeRecords(journal, journalLength, *head, buffer);
  if (!records) return Restore::Failed;
  for (const SavedRange& range : *records)
    if (!CopyBack(archive, journal, range, buffer)) return Restore::Failed;
  if (!FileTruncate(archive, head->archiveLength) || !FileSync(archive)) return Restore::Failed;
  return Restore::Restored;
}

Recovery RecoverArchive(FileHandle archive, const std::string& journalPath) {
  // Found as every file is, in another letter case too; then opened and removed under that name.
  const std::string found = ToHostPath(journalPath);
  if (!FileExists(found)) return Recovery::NoJournal;
  const FileHandle journal = FileOpenRW(found.c_str(), kJournalOpenMode, FILE_ATTRIBUTE_NORMAL);
  if (journal == INVALID_HANDLE_VALUE) return Recovery::Failed;
  const Restore restored = RestoreFromJournal(archive, journal);
  // Removed while still held, so that no other opener takes it up in between.
  const bool removed = restored != Restore::Failed && RemoveJournal(found);
  FileCloseHandle(journal);
  if (!removed) return Recovery::Failed;
  return restored == Restore::Restored ? Recovery::RolledBack : Recovery::Dropped;
}

bool RemoveJournal(const std::string& journalPath) { return FileRemove(journalPath) && SyncFolderOf(journalPath); }

}  // namespace pellorin
