#include "archive/JournalRecovery.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "archive/JournalFormat.h"
#include "archive/LittleEndian.h"
#include "archive/ReadAt.h"
#include "platform/FolderSync.h"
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

// Whether the journal was made for this archive: its file identity, and its sample bytes
// with the whole records laid over them as a rollback would. Nothing when reading fails.
std::optional<bool> MadeFor(FileHandle archive, FileHandle journal, const JournalHead& head,
                            const std::vector<SavedRange>& records) {
  std::uint64_t identity = 0;
  if (!FileIdentity(archive, identity)) return std::nullopt;
  if (identity != head.fileId || head.sampleLength > kJournalSampleSize) return false;
  std::vector<std::uint8_t> sample(head.sampleLength);
  if (!ReadAt(archive, kJournalSampleOffset, sample)) return false;
  const std::uint64_t sampleEnd = std::uint64_t{kJournalSampleOffset} + head.sampleLength;
  for (const SavedRange& range : records) {
    const std::uint64_t from = std::max<std::uint64_t>(range.position, kJournalSampleOffset);
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{range.position} + range.length, sampleEnd);
    if (from >= to) continue;
    const std::span<std::uint8_t> laid(sample.data() + (from - kJournalSampleOffset), to - from);
    const auto at = static_cast<std::uint32_t>(range.dataOffset + (from - range.position));
    if (!ReadAt(journal, at, laid)) return std::nullopt;
  }
  return Crc32(0, sample) == head.sampleCheck;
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
  const std::span<std::uint8_t> present(headBytes.data(), std::min(journalLength, kJournalHeadSize));
  if (!ReadAt(journal, 0, present)) return Restore::Failed;
  if (IsJournalOfAnotherFormat(present)) return Restore::Foreign;
  if (journalLength < kJournalHeadSize) return Restore::NotStarted;
  const std::optional<JournalHead> head = DecodeJournalHead(headBytes);
  if (!head) return Restore::NotStarted;
  const std::uint32_t archiveLength = FileLength(archive);
  if (archiveLength == INVALID_SET_FILE_POINTER) return Restore::Failed;
  if (archiveLength < head->archiveLength) return Restore::Foreign;

  // Every record is checked, and the journal found to be this archive's, before the first
  // is written back.
  std::vector<std::uint8_t> buffer;
  const std::optional<std::vector<SavedRange>> records = WholeRecords(journal, journalLength, *head, buffer);
  if (!records) return Restore::Failed;
  const std::optional<bool> madeFor = MadeFor(archive, journal, *head, *records);
  if (!madeFor) return Restore::Failed;
  if (!*madeFor) return Restore::Foreign;
  for (const SavedRange& range : *records)
    if (!CopyBack(archive, journal, range, buffer)) return Restore::Failed;
  if (!FileTruncate(archive, head->archiveLength) || !FileSync(archive)) return Restore::Failed;
  return Restore::Restored;
}

bool JournalLiesAt(const std::string& journalPath) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(journalPath, error));
}

std::string FreeSetAsidePath(const std::string& journalPath) {
  for (unsigned number = 1; number <= 1000; ++number) {
    std::string path = SetAsideJournalPath(journalPath, number);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
  }
  return {};
}

Recovery RecoverArchive(FileHandle archive, const std::string& journalPath) {
  // Under its exact name only: a journal in another letter case is a case twin's.
  if (!JournalLiesAt(journalPath)) return Recovery::NoJournal;
  const FileHandle journal = FileOpenRW(journalPath.c_str(), kJournalOpenMode, FILE_ATTRIBUTE_NORMAL);
  if (journal == INVALID_HANDLE_VALUE) return Recovery::Failed;
  const Restore restored = RestoreFromJournal(archive, journal);
  // Removed or set aside while still held, so that no other opener takes it up in between.
  Recovery recovery = Recovery::Failed;
  if (restored == Restore::Foreign) {
    const std::string aside = FreeSetAsidePath(journalPath);
    if (!aside.empty() && FileRename(journalPath, aside) && SyncFolderOf(journalPath)) recovery = Recovery::SetAside;
  } else if (restored != Restore::Failed && RemoveJournal(journalPath)) {
    recovery = restored == Restore::Restored ? Recovery::RolledBack : Recovery::Dropped;
  }
  FileCloseHandle(journal);
  return recovery;
}

bool RemoveJournal(const std::string& journalPath) { return FileRemove(journalPath) && SyncFolderOf(journalPath); }

}  // namespace pellorin
