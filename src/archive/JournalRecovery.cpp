#include "archive/JournalRecovery.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "archive/JournalFormat.h"
#include "archive/LittleEndian.h"
#include "archive/ReadAt.h"
#include "platform/FolderSync.h"
#include "platform/PathLook.h"
#include "support/Checksum.h"
#include "support/FileLifecycle.h"
#include "support/UniqueFile.h"

namespace pellorin {
namespace {

constexpr std::uint32_t kChunk = 1u << 20;

struct SavedRange {
  std::uint32_t dataOffset;  // where the old bytes lie in the journal
  std::uint32_t position;    // where they belong in the archive
  std::uint32_t length;
};

// What a journal holds, as far as it is whole.
struct JournalContents {
  enum class Kind { Whole, NotStarted, OtherFormat, Failed } kind = Kind::Failed;
  JournalHead head;
  std::vector<SavedRange> records;  // of old bytes, the whole, checked ones from the start
  std::optional<HeaderBytes> stamp;
};

// Reads a record's bytes in pieces, running its check over them; false when reading fails.
bool CheckRecordBytes(FileHandle journal, std::uint64_t dataOffset, std::uint32_t length, std::uint32_t& check,
                      std::vector<std::uint8_t>& buffer) {
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t n = std::min(kChunk, length - done);
    buffer.resize(n);
    if (!ReadAt(journal, static_cast<std::uint32_t>(dataOffset + done), buffer)) return false;
    check = Crc32(check, buffer);
    done += n;
  }
  return true;
}

// The whole, checked records from the start of the journal, up to the first that is not or
// the stamp record; false when the journal cannot be read.
bool ReadRecords(FileHandle journal, std::uint32_t journalLength, JournalContents& contents,
                 std::vector<std::uint8_t>& buffer) {
  std::uint64_t at = kJournalHeadSize;
  std::array<std::uint8_t, kRecordStartSize> startBytes{};
  std::array<std::uint8_t, kRecordCheckSize> checkBytes{};
  while (at + kRecordStartSize + kRecordCheckSize <= journalLength) {
    if (!ReadAt(journal, static_cast<std::uint32_t>(at), startBytes)) return false;
    const RecordStart start = DecodeRecordStart(startBytes);
    const std::uint64_t dataOffset = at + kRecordStartSize;
    const std::uint64_t end = dataOffset + start.length + kRecordCheckSize;
    const bool stamp = start.position == kStampRecordPosition && start.length == kHeaderSize;
    const bool saved = start.length != 0 && start.position >= kArchiveHeadSize &&
                       std::uint64_t{start.position} + start.length <= contents.head.archiveLength;
    if ((!stamp && !saved) || end > journalLength) break;
    std::uint32_t check = Crc32(contents.head.seed, startBytes);
    if (!CheckRecordBytes(journal, dataOffset, start.length, check, buffer)) return false;
    if (!ReadAt(journal, static_cast<std::uint32_t>(end - kRecordCheckSize), checkBytes)) return false;
    if (LoadLE32(checkBytes, 0) != check) break;
    if (stamp) {
      contents.stamp.emplace();
      std::copy_n(buffer.begin(), kHeaderSize, contents.stamp->begin());
      break;
    }
    contents.records.push_back({static_cast<std::uint32_t>(dataOffset), start.position, start.length});
    at = end;
  }
  return true;
}

JournalContents ReadJournal(FileHandle journal, std::vector<std::uint8_t>& buffer) {
  JournalContents contents;
  const std::uint32_t journalLength = FileLength(journal);
  if (journalLength == INVALID_SET_FILE_POINTER) return contents;
  std::array<std::uint8_t, kJournalHeadSize> headBytes{};
  const std::span<std::uint8_t> present(headBytes.data(), std::min(journalLength, kJournalHeadSize));
  if (!ReadAt(journal, 0, present)) return contents;
  using Kind = JournalContents::Kind;
  if (IsJournalOfAnotherFormat(present)) {
    contents.kind = Kind::OtherFormat;
    return contents;
  }
  const std::optional<JournalHead> head = journalLength < kJournalHeadSize ? std::nullopt : DecodeJournalHead(headBytes);
  if (!head) {
    contents.kind = Kind::NotStarted;
    return contents;
  }
  contents.head = *head;
  if (ReadRecords(journal, journalLength, contents, buffer)) contents.kind = Kind::Whole;
  return contents;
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

// Everything back under the mark and on the disk, and only then the found preamble over the
// mark, on the disk as well.
bool WriteBack(FileHandle archive, FileHandle journal, const JournalContents& contents,
               std::vector<std::uint8_t>& buffer) {
  for (const SavedRange& range : contents.records)
    if (!CopyBack(archive, journal, range, buffer)) return false;
  const std::span<const std::uint8_t> found(contents.head.foundHead);
  return WriteAllAt(archive, kHeaderOffset, found.subspan(kHeaderOffset)) &&
         FileTruncate(archive, contents.head.archiveLength) && FileSync(archive) &&
         WriteAllAt(archive, 0, found.first(kPreambleSize)) && FileSync(archive);
}

// Whether the archive has the journal's file identity; nothing when that cannot be had.
std::optional<bool> SameFile(FileHandle archive, const JournalHead& head) {
  std::uint64_t identity = 0;
  if (!FileIdentity(archive, identity)) return std::nullopt;
  return identity == head.fileId;
}

// What is to become of the journal and the archive: set aside, removed (as dropped or
// finished), or rolled back.
enum class Verdict { SetAside, Dropped, Finished, RollBack, Failed };

Verdict Judge(FileHandle archive, const JournalContents& contents) {
  const std::uint32_t archiveLength = FileLength(archive);
  if (archiveLength == INVALID_SET_FILE_POINTER) return Verdict::Failed;
  ArchiveHead head{};
  if (archiveLength < kArchiveHeadSize) return Verdict::SetAside;
  if (!ReadAt(archive, 0, head)) return Verdict::Failed;
  const JournalArchiveState state = StateOfArchive(contents.head, contents.stamp, head);
  if (state == JournalArchiveState::Marked)
    return archiveLength < contents.head.archiveLength ? Verdict::SetAside : Verdict::RollBack;
  if (state == JournalArchiveState::Other) return Verdict::SetAside;
  const std::optional<bool> same = SameFile(archive, contents.head);
  if (!same) return Verdict::Failed;
  if (!*same) return Verdict::SetAside;
  return state == JournalArchiveState::AsFound ? Verdict::Dropped : Verdict::Finished;
}

Verdict VerdictOn(FileHandle archive, FileHandle journal, std::vector<std::uint8_t>& buffer) {
  const JournalContents contents = ReadJournal(journal, buffer);
  switch (contents.kind) {
    case JournalContents::Kind::Failed:
      return Verdict::Failed;
    case JournalContents::Kind::NotStarted:
      return Verdict::Dropped;
    case JournalContents::Kind::OtherFormat:
      return Verdict::SetAside;
    case JournalContents::Kind::Whole:
      break;
  }
  const Verdict verdict = Judge(archive, contents);
  switch (verdict) {
    case Verdict::RollBack:
      return WriteBack(archive, journal, contents, buffer) ? verdict : Verdict::Failed;
    // A run killed after it wrote the found preamble (over the mark) and before it synced it
    // leaves that preamble in the system's cache only: it reaches the disk before the journal
    // that would put it back goes.
    case Verdict::Dropped:
    case Verdict::Finished:
      return FileSync(archive) ? verdict : Verdict::Failed;
    case Verdict::SetAside:
    case Verdict::Failed:
      break;
  }
  return verdict;
}

bool SetAside(const std::string& journalPath) {
  const std::string aside = FreeSetAsidePath(journalPath);
  return !aside.empty() && FileRename(journalPath, aside) && SyncFolderOf(journalPath);
}

}  // namespace

Restore RestoreFromJournal(FileHandle archive, FileHandle journal) {
  std::vector<std::uint8_t> buffer;
  const JournalContents contents = ReadJournal(journal, buffer);
  switch (contents.kind) {
    case JournalContents::Kind::Failed:
      return Restore::Failed;
    case JournalContents::Kind::NotStarted:
      return Restore::NotStarted;
    case JournalContents::Kind::OtherFormat:
      return Restore::Foreign;
    case JournalContents::Kind::Whole:
      break;
  }
  return WriteBack(archive, journal, contents, buffer) ? Restore::Restored : Restore::Failed;
}

bool JournalLiesAt(const std::string& journalPath) {
  return LookAtPath(journalPath, Links::NotFollowed).kind == PathKind::File;
}

std::string FreeSetAsidePath(const std::string& journalPath) {
  for (unsigned number = 1; number <= 1000; ++number) {
    std::string path = SetAsideJournalPath(journalPath, number);
    if (!SomethingThere(LookAtPath(path, Links::NotFollowed))) return path;
  }
  return {};
}

Recovery RecoverArchive(FileHandle archive, const std::string& journalPath) {
  // Under its exact name only: a journal in another letter case is a case twin's.
  if (!JournalLiesAt(journalPath)) return Recovery::NoJournal;
  const UniqueFile journal(FileOpenRW(journalPath.c_str(), FILE_MODE_READ_WRITE_EXCLUSIVE, FILE_ATTRIBUTE_NORMAL));
  if (!journal.Valid()) return Recovery::Failed;
  std::vector<std::uint8_t> buffer;
  const Verdict verdict = VerdictOn(archive, journal.Get(), buffer);
  // Removed or set aside while still held, so that no other opener takes it up in between.
  Recovery recovery = Recovery::Failed;
  switch (verdict) {
    case Verdict::Failed:
      break;
    case Verdict::SetAside:
      if (SetAside(journalPath)) recovery = Recovery::SetAside;
      break;
    case Verdict::Dropped:
    case Verdict::Finished:
    case Verdict::RollBack:
      if (RemoveJournal(journalPath))
        recovery = verdict == Verdict::Dropped    ? Recovery::Dropped
                   : verdict == Verdict::Finished ? Recovery::Finished
                                                  : Recovery::RolledBack;
      break;
  }
  return recovery;
}

bool RemoveJournal(const std::string& journalPath) { return FileRemove(journalPath) && SyncFolderOf(journalPath); }

}  // namespace pellorin
