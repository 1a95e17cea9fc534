/*
 * Keeps an undo journal for an archive that is updated in place. Begin writes the journal and then
 * marks the archive, Protect adds old bytes before the caller overwrites them, and Finish or
 * RollBack ends the transaction. Records gather in pending_, Flush appends them to the journal
 * file at length_, and Sync puts them on the disk, which has to happen before the archive bytes
 * they cover are changed. saved_ remembers the ranges already recorded, so later writes to them
 * cost nothing.
 */
#include "archive/RollbackJournal.h"

#include <algorithm>
#include <array>
#include <utility>

#include "archive/JournalFormat.h"
#include "archive/JournalRecovery.h"
#include "archive/LittleEndian.h"
#include "archive/ReadAt.h"
#include "platform/FolderSync.h"
#include "support/Checksum.h"
#include "support/FileLifecycle.h"

namespace pellorin {
namespace {

// Old bytes go to the journal in writes of about this size.
constexpr std::size_t kChunk = std::size_t{1} << 20;

std::uint64_t largestJournal = 0;

}  // namespace

std::uint64_t TakeLargestJournalLength() { return std::exchange(largestJournal, 0); }

RollbackJournal::~RollbackJournal() { Close(); }

bool RollbackJournal::Begin(FileHandle archive, std::string path, std::uint32_t archiveLength,
                            std::span<const ByteRange> ranges) {
  if (Active()) return false;
  const FileHandle handle = FileCreateNew(path);
  // Returns directly and not through Abandon, which would remove whatever file already stands at
  // that path.
  if (handle == INVALID_HANDLE_VALUE) return false;
  archive_ = archive;
  handle_ = UniqueFile(handle);
  path_ = std::move(path);
  archiveLength_ = archiveLength;
  head_.archiveLength = archiveLength;
  if (archiveLength < kArchiveHeadSize || !FileIdentity(archive, head_.fileId) || !ReadAt(archive, 0, head_.foundHead))
    return Abandon();
  const auto head = EncodeJournalHead(head_);
  // The last four bytes of the encoded head start the CRC of each record, which ties the records
  // to this head.
  head_.seed = LoadLE32(head, kJournalHeadSize - 4);
  pending_.assign(head.begin(), head.end());
  // The head holds the archive's first bytes: they need no record.
  saved_.Add({0, kArchiveHeadSize});
  bool saved = false;
  // The journal and its folder entry must be on the disk before the mark: a crash in between could
  // otherwise leave a marked archive with no journal. Until here the archive is untouched, so
  // Abandon is enough; once the mark is attempted, RollBack is needed.
  if (!SaveMissing(ranges, saved) || !Sync() || !SyncFolderOf(path_)) return Abandon();
  const PreambleBytes mark = ArchiveMark(head_);
  if (WriteAllAt(archive_, 0, mark) && FileSync(archive_)) return true;
  RollBack();
  return false;
}

bool RollbackJournal::Protect(std::span<const ByteRange> ranges) {
  if (!Active()) return true;
  bool saved = false;
  return SaveMissing(ranges, saved) && (!saved || Sync());
}

bool RollbackJournal::Finish() {
  if (!Active()) return true;
  const std::span<const std::uint8_t> found(head_.foundHead);
  // The order matters at each step. The stamp is synced while the mark still stands, then the
  // original preamble replaces the mark, and the journal is removed only after that is synced, so
  // a marked archive on the disk still has its journal.
  if (!SaveStamp() || !Sync() || !WriteAllAt(archive_, 0, found.first(kPreambleSize)) || !FileSync(archive_) ||
      !FileRemove(path_))
    return false;
  Close();
  return SyncFolderOf(path_);  // Close keeps the path
}

bool RollbackJournal::RollBack() {
  if (!Active()) return false;
  // Bytes still pending were never synced, so the archive was not written over them.
  const Restore restored = RestoreFromJournal(archive_, handle_.Get());
  const bool done = restored != Restore::Failed && RemoveJournal(path_);
  Close();
  return done;
}

bool RollbackJournal::SaveMissing(std::span<const ByteRange> ranges, bool& saved) {
  for (const ByteRange& range : ranges) {
    // Bytes past the old length have no earlier contents to save: with an old length of 1000, the
    // range 900 to 1200 is cut to 900 to 1000.
    const ByteRange clipped{range.begin, std::min<std::uint64_t>(range.end, archiveLength_)};
    for (const ByteRange& missing : saved_.Missing(clipped)) {
      if (!Save(missing)) return false;
      saved = true;
    }
  }
  return true;
}

// One record: its start, the old bytes read from the archive, its check.
bool RollbackJournal::Save(ByteRange range) {
  // Both casts fit because SaveMissing has clipped the range to the 32-bit archive length.
  const auto position = static_cast<std::uint32_t>(range.begin);
  const auto length = static_cast<std::uint32_t>(range.end - range.begin);
  const auto start = EncodeRecordStart({position, length});
  pending_.insert(pending_.end(), start.begin(), start.end());
  std::uint32_t check = Crc32(head_.seed, start);
  for (std::uint32_t done = 0; done < length;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(kChunk, length - done));
    const std::size_t at = pending_.size();
    pending_.resize(at + n);
    const std::span<std::uint8_t> old(pending_.data() + at, n);
    if (!ReadAt(archive_, position + done, old)) return false;
    // The CRC runs on from chunk to chunk, so a Flush in the middle of a record does not affect
    // it. A range of 2.5 MiB is read as 1, 1 and 0.5 MiB.
    check = Crc32(check, old);
    done += n;
    if (pending_.size() >= kChunk && !Flush()) return false;
  }
  std::array<std::uint8_t, kRecordCheckSize> checkBytes{};
  StoreLE32(checkBytes, 0, check);
  pending_.insert(pending_.end(), checkBytes.begin(), checkBytes.end());
  saved_.Add(range);
  return true;
}

bool RollbackJournal::SaveStamp() {
  HeaderBytes header{};
  if (!ReadAt(archive_, kHeaderOffset, header)) return false;
  // Laid out and checked like a record from Save, but it carries the header as the update left it,
  // under kStampRecordPosition and not its real offset.
  const auto start = EncodeRecordStart({kStampRecordPosition, kHeaderSize});
  std::array<std::uint8_t, kRecordCheckSize> check{};
  StoreLE32(check, 0, Crc32(Crc32(head_.seed, start), header));
  pending_.insert(pending_.end(), start.begin(), start.end());
  pending_.insert(pending_.end(), header.begin(), header.end());
  pending_.insert(pending_.end(), check.begin(), check.end());
  return true;
}

bool RollbackJournal::Flush() {
  if (pending_.empty()) return true;
  // The limit is tested before the cast, which would otherwise cut a larger length_ down to a
  // wrong position.
  if (length_ > kMaxFilePosition || !WriteAllAt(handle_.Get(), static_cast<std::uint32_t>(length_), pending_))
    return false;
  length_ += pending_.size();
  largestJournal = std::max(largestJournal, length_);
  pending_.clear();
  return true;
}

bool RollbackJournal::Sync() { return Flush() && FileSync(handle_.Get()); }

bool RollbackJournal::Abandon() {
  FileRemove(path_);
  Close();
  return false;
}

// Forgets everything but the path.
void RollbackJournal::Close() {
  handle_.Close();
  archive_ = 0;
  archiveLength_ = 0;
  head_ = JournalHead();
  length_ = 0;
  saved_ = ByteRanges();
  pending_.clear();
}

}  // namespace pellorin
