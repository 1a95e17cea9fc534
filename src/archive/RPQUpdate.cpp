// Updating an open archive in place: new member data goes where the list file's data stood,
// which moves on behind it; Commit then writes the list text, the block table, the hash table
// and the header.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <unordered_set>

#include "archive/HashChains.h"
#include "archive/MemberName.h"
#include "archive/RPQImpl.h"
#include "archive/RPQVerify.h"
#include "archive/ReadAt.h"
#include "platform/CopyFile.h"
#include "platform/WinPath.h"
#include "support/FileLifecycle.h"

namespace pellorin {
namespace {

// Room BeginUpdate leaves past the list text. Each added member uses up its name's length plus one
// byte, so the first additions need no new buffer.
constexpr std::uint32_t kListHeadroom = 1024;
constexpr std::uint32_t kSlack = 16;  // every data buffer is allocated 16 bytes larger

// An equal version pair is not older, so offering the same version again leaves the member alone.
bool Older(const RPQBlockEntry& block, std::uint32_t major, std::uint32_t minor) {
  return VersionOlder(block.versionMajor, block.versionMinor, major, minor);
}

// Equal indices count as 0, which is why the ring may never fill up. In a ring of 8, start 6 and
// next 2 give 8 - 6 + 2 = 4 entries: 6, 7, 0 and 1.
std::uint32_t RingCount(std::uint32_t start, std::uint32_t next, std::uint32_t ringSize) {
  return start <= next ? next - start : ringSize - start + next;
}

// Adds name to a list text of oldLength bytes whose room reaches past it by the name and one
// byte: the text's final NUL becomes the separator before the name, and a NUL ends it again.
void AppendListName(std::uint8_t* text, std::size_t oldLength, std::string_view name) {
  // Needs oldLength of at least 1. The text "a" NUL (2 bytes) plus the name "bc" becomes "a" CR
  // "bc" NUL, 2 + 2 + 1 = 5 bytes.
  text[oldLength - 1] = 0x0D;
  std::copy(name.begin(), name.end(), text + oldLength);
  text[oldLength + name.size()] = 0x00;
}

}  // namespace

// The state turns to Updating only once the hold, the list text and the journal are all in place.
// A refusal before that gives back what was taken, and the archive can still be read.
std::int32_t RPQ::Impl::BeginUpdate() {
  if (state == RPQState::Closed) return RPQ_NOT_OPEN;
  if (state == RPQState::Failed) return RPQ_WRITE_FAILED;
  if (state == RPQState::Updating) return RPQ_UPDATE_OPEN;
  const RPQHashEntry* entry = FindHashEntry(kListFileName);
  const RPQBlockEntry* list = FindBlock(kListFileName);
  if (list == nullptr) return RPQ_NO_UPDATE;
  if (!CheckUpdatable(header, hashTable, blockTable, static_cast<std::uint32_t>(entry->blockIndex)).empty())
    return RPQ_NOT_UPDATABLE;
  // The pending transaction is kept only after the checks above, so an archive refused by them
  // stays Committed. Keeping it lets its hold go, and a new one is taken next.
  if (state == RPQState::Committed && !KeepCommitted()) return RPQ_WRITE_FAILED;
  if (const std::int32_t held = HoldUnchanged(); held != RPQ_OK) return held;
  // A new archive cut short may have left a temporary file as large as the archive beside it.
  RemoveStaleCopyTemps(ExtractFilePath(journalPath));

  const std::uint32_t textLength = list->fileSize;
  listCapacity = textLength + kListHeadroom;
  // Allocation without exceptions, because the hold taken above has to be released by hand when
  // there is no memory.
  listBuffer.reset(new (std::nothrow) std::uint8_t[std::size_t{listCapacity} + kSlack]);
  if (listBuffer == nullptr) {
    FileReleaseHold(fileHandle.Get());
    return RPQ_NO_MEMORY;
  }
  const std::int32_t read = ReadFile(kListFileName, listBuffer.get());
  // Anything but the full length is a failure: a negative result is passed on as it is, and a
  // wrong count becomes RPQ_READ_FAILED.
  if (read != static_cast<std::int32_t>(textLength)) {
    EndUpdate();
    FileReleaseHold(fileHandle.Get());
    return read < 0 ? read : RPQ_READ_FAILED;
  }
  // New members and the tables go over the list file's data and whatever follows it: their
  // old bytes are saved at once, in one sync (the header goes into the journal's head).
  const ByteRange overwritten[] = {{list->fileOffset, kMaxFilePosition}};
  // BeginJournal has already released the hold when it returns false, so only the list buffer is
  // left to free here. The state stays Open, not Failed, as nothing was written.
  if (!BeginJournal(overwritten)) {
    EndUpdate();
    return RPQ_WRITE_FAILED;
  }
  state = RPQState::Updating;
  return read;
}

// The data is stored exactly as given; nothing is compressed here, so storedSize counts the bytes
// at data and fileSize is only recorded. Null data is accepted only with a storedSize of 0.
std::int32_t RPQ::Impl::UpdateFile(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                                   std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor) {
  if (state == RPQState::Failed) return RPQ_WRITE_FAILED;
  if (state != RPQState::Updating) return RPQ_NO_UPDATE;
  if (!FitsNameBuffer(name) || IsListFileName(name)) return RPQ_NAME_REFUSED;
  if (data == nullptr && storedSize != 0) return RPQ_READ_FAILED;
  const LoweredName lowered(name);
  switch (Place(lowered.View(), storedSize, major, minor).placement) {
    case Placement::Add:
      return AddFile(lowered.View(), data, storedSize, fileSize, flags, major, minor);
    case Placement::NoBlock:
      return RPQ_NO_BLOCK;
    case Placement::LeaveAlone:
      return RPQ_OK;
    case Placement::Append:
      return ReplaceAppend(lowered.View(), data, storedSize, fileSize, flags, major, minor);
    case Placement::InPlace:
      return ReplaceInPlace(lowered.View(), data, storedSize, fileSize, flags, major, minor);
  }
  return RPQ_NO_BLOCK;
}

// Decides without changing a block or the header, so the planning calls (CheckRoom, ProtectOffers,
// ForeseeList) and UpdateFile share one rule. The answer holds for the tables as they are now:
// once a name has been added, a second offer of it is judged as a replacement.
RPQ::Impl::Placed RPQ::Impl::Place(std::string_view lowered, std::uint32_t storedSize, std::uint32_t major,
                                   std::uint32_t minor) {
  if (FindHashEntry(lowered) == nullptr) return {Placement::Add, nullptr};
  RPQBlockEntry* block = FindBlock(lowered);
  if (block == nullptr) return {Placement::NoBlock, nullptr};
  if (!Older(*block, major, minor)) return {Placement::LeaveAlone, block};
  // Only more bytes than the block now stores force an append. A replacement that shrinks a member
  // from 100 to 60 bytes also lowers storedSize, so a later one of 80 bytes is appended although
  // 100 once fitted.
  return {storedSize > block->storedSize ? Placement::Append : Placement::InPlace, block};
}

bool RPQ::Impl::Replaces(std::string_view name, std::uint32_t major, std::uint32_t minor) {
  if (state != RPQState::Updating || !FitsNameBuffer(name) || IsListFileName(name)) return false;
  // Size 0 stands in for the unknown stored size. It could only decide between Append and InPlace,
  // and both count as replacing, so the version alone settles the answer.
  const Placement placement = Place(LoweredName(name).View(), 0, major, minor).placement;
  return placement == Placement::Append || placement == Placement::InPlace;
}

// Saves the old bytes of all in-place replacements together, ahead of the writes, instead of one
// range at a time in WriteAt. Added and appended members need nothing here: they land at or beyond
// the list file's old offset, a range BeginUpdate gave to the journal.
std::int32_t RPQ::Impl::ProtectOffers(std::span<const Offer> offers) {
  if (state == RPQState::Failed) return RPQ_WRITE_FAILED;
  if (state != RPQState::Updating) return RPQ_NO_UPDATE;
  std::vector<ByteRange> ranges;
  try {
    for (const Offer& offer : offers) {
      if (!FitsNameBuffer(offer.name) || IsListFileName(offer.name)) continue;
      const LoweredName lowered(offer.name);
      const Placed placed = Place(lowered.View(), offer.storedSize, offer.major, offer.minor);
      // The range covers the offer's size, not the old member's, since bytes past the new data are
      // not overwritten.
      if (placed.placement == Placement::InPlace)
        ranges.push_back({placed.block->fileOffset, std::uint64_t{placed.block->fileOffset} + offer.storedSize});
    }
  } catch (const std::bad_alloc&) {
    return RPQ_NO_MEMORY;
  }
  if (journal.Protect(ranges)) return RPQ_OK;
  FailWrites();
  return RPQ_WRITE_FAILED;
}

// The new member takes the list file's offset, and the list moves on by storedSize: with the list
// at 5000 and 300 stored bytes, the member goes to 5000 and the list to 5300. This overwrites the
// list's old data, so until Commit the current text exists only in listBuffer.
std::int32_t RPQ::Impl::AddFile(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                                std::uint32_t fileSize, std::uint32_t flags, std::uint32_t major, std::uint32_t minor) {
  const LoweredName lowered(name);
  const std::string_view lower = lowered.View();
  RPQBlockEntry* list = FindBlock(kListFileName);
  if (list == nullptr) return RPQ_NO_UPDATE;
  if (FreeRingEntries() == 0) return RPQ_NO_ROOM;

  // BeginUpdate made sure the text has its NUL and fits listCapacity.
  const std::uint32_t oldLength = list->fileSize;
  // The extra byte is the separator; the final NUL was already counted in oldLength. Adding
  // "a.txt" lengthens the text by 6. The sum is 64-bit so that it cannot wrap before the limit
  // check.
  const std::uint64_t newLength = std::uint64_t{oldLength} + lower.size() + 1;
  // Checked before a hash slot is claimed, so this refusal leaves the tables as they were. The
  // count includes the block entry about to be added.
  if (newLength > kMaxFilePosition || !FitsBelowLimit(std::uint64_t{list->fileOffset} + storedSize,
                                                      static_cast<std::uint32_t>(newLength), header.blockCount + 1))
    return RPQ_TOO_LARGE;

  RPQHashEntry* entry = nullptr;
  std::uint32_t slot = 0;
  const std::int32_t claimed = AllocHashSlot(lower, entry, slot);
  if (claimed < 0) return claimed;

  const auto newLen = static_cast<std::uint32_t>(newLength);
  // With a capacity of 1524 and a new length of 1530, the new capacity is the larger of 2554 and
  // 3048, so 3048.
  if (listCapacity < newLen) {
    // Doubling, so that many additions copy the text a few times rather than once each; the
    // room past the text is never read (only fileSize bytes are compressed), so it is not cleared.
    listCapacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(newLen + kListHeadroom, 2 * std::uint64_t{listCapacity}), kMaxFilePosition));
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{listCapacity} + kSlack);
    std::copy_n(listBuffer.get(), oldLength, grown.get());
    listBuffer = std::move(grown);
  }
  AppendListName(listBuffer.get(), oldLength, lower);
  // From here the list block's fileSize is the length of the text in listBuffer, while its
  // storedSize stays that of the old data until Commit.
  list->fileSize = newLen;

  // The entry at blockRingNext is unused, because FreeRingEntries was not 0. The table is not
  // resized, so the list pointer stays valid while the new entry is filled in.
  const std::uint32_t ringIndex = header.blockRingNext;
  entry->blockIndex = static_cast<std::int32_t>(ringIndex);
  RPQBlockEntry& block = blockTable[ringIndex];
  block.hashSlot = slot;
  block.flags = flags;
  block.fileOffset = list->fileOffset;
  block.fileSize = fileSize;
  block.storedSize = storedSize;
  block.versionMajor = major;
  block.versionMinor = minor;
  list->fileOffset += storedSize;
  // The index wraps at the ring's end: with 8 slots, 7 is followed by 0.
  header.blockRingNext = ringIndex + 1 == slotCount ? 0 : ringIndex + 1;
  // Kept in step at once, as the next addition's room and size checks read it; WriteBlockTable
  // computes it afresh from the indices.
  header.blockCount += 1;
  // Last: a failed write rolls the archive back and reads these tables again from it.
  return WriteAt(block.fileOffset, std::span(data, storedSize));
}

// Needs storedSize no larger than the block's, which Place has checked. The flags argument is not
// used: the block keeps its flags and gains the compressed bit, so the data has to be an LZO1X
// stream. Offset, hash entry and list text stay as they are.
std::int32_t RPQ::Impl::ReplaceInPlace(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                                       std::uint32_t fileSize, std::uint32_t /*flags*/, std::uint32_t major,
                                       std::uint32_t minor) {
  RPQBlockEntry* block = FindBlock(name);
  if (block == nullptr) return RPQ_NO_BLOCK;
  block->flags |= kBlockCompressed;
  block->fileSize = fileSize;
  block->storedSize = storedSize;
  block->versionMajor = major;
  block->versionMinor = minor;
  return WriteAt(block->fileOffset, std::span(data, storedSize));
}

// Writes the larger data where the list file stood and points the block at it. The old stored
// bytes stay in the file with no block referring to them. Ring index, hash entry and list text do
// not change, and flags are treated as in ReplaceInPlace.
std::int32_t RPQ::Impl::ReplaceAppend(std::string_view name, const std::uint8_t* data, std::uint32_t storedSize,
                                      std::uint32_t fileSize, std::uint32_t /*flags*/, std::uint32_t major,
                                      std::uint32_t minor) {
  RPQBlockEntry* block = FindBlock(name);
  RPQBlockEntry* list = FindBlock(kListFileName);
  if (list == nullptr) return RPQ_NO_UPDATE;
  if (block == nullptr) return RPQ_NO_BLOCK;
  // Comes before the block is touched, so a refused replacement leaves the old member readable.
  // The block count is unchanged, as no entry is added.
  if (!FitsBelowLimit(std::uint64_t{list->fileOffset} + storedSize, list->fileSize, header.blockCount))
    return RPQ_TOO_LARGE;
  block->flags |= kBlockCompressed;
  block->fileOffset = list->fileOffset;
  block->fileSize = fileSize;
  block->storedSize = storedSize;
  block->versionMajor = major;
  block->versionMinor = minor;
  list->fileOffset += storedSize;
  return WriteAt(block->fileOffset, std::span(data, storedSize));
}

// Both results are reset first, so a refused claim leaves a null entry and slot 0. On success
// entry points into hashTable.
std::int32_t RPQ::Impl::AllocHashSlot(std::string_view name, RPQHashEntry*& entry, std::uint32_t& slot) {
  entry = nullptr;
  slot = 0;
  const SlotClaim claim = ClaimHashSlot(hashTable, firstFreeSlot, HashNameAll(cryptTable, name));
  if (claim.code != RPQ_OK) return claim.code;
  entry = &hashTable[claim.slot];
  slot = claim.slot;
  return RPQ_OK;
}

// Builds the list text that the offers would leave if each were added in this order, and
// compresses it on another thread while the members are written. It is only a forecast:
// PackedListText checks it, and any failure here just means the work is done in Commit.
void RPQ::Impl::ForeseeList(std::span<const Offer> offers) {
  foreseenList.reset();
  if (state != RPQState::Updating) return;
  const RPQBlockEntry* list = FindBlock(kListFileName);
  if (list == nullptr || list->fileSize == 0) return;
  try {
    auto foreseen = std::make_unique<ForeseenList>();
    std::vector<std::uint8_t>& text = foreseen->text;
    // The text is copied because AddFile changes and may replace listBuffer while the other thread
    // is still reading.
    text.assign(listBuffer.get(), listBuffer.get() + list->fileSize);
    std::unordered_set<std::string> added;
    for (const Offer& offer : offers) {
      if (!FitsNameBuffer(offer.name) || IsListFileName(offer.name)) continue;
      const LoweredName lowered(offer.name);
      // Place sees none of the earlier offers as added, so the set keeps a name offered twice from
      // being listed twice.
      if (Place(lowered.View(), offer.storedSize, offer.major, offer.minor).placement != Placement::Add ||
          !added.emplace(lowered.View()).second)
        continue;
      const std::size_t oldLength = text.size();
      text.resize(oldLength + lowered.View().size() + 1);
      AppendListName(text.data(), oldLength, lowered.View());
    }
    // The thread gets the object's own address, which stays the same when the unique_ptr is moved
    // into foreseenList below.
    ForeseenList* work = foreseen.get();
    work->packed = std::async(std::launch::async, [work]() noexcept -> const std::uint8_t* {
      try {
        return work->packer.Compress(work->text.data(), static_cast<std::uint32_t>(work->text.size()));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    });
    foreseenList = std::move(foreseen);
  } catch (const std::bad_alloc&) {  // Commit compresses the text itself
  } catch (const std::system_error&) {
  }
}

const std::uint8_t* RPQ::Impl::PackedListText(std::uint32_t length, std::uint32_t& compressedSize) {
  // A future can be read once only. If Commit is called again after a refusal, valid() is false
  // and the text is compressed anew.
  if (foreseenList != nullptr && foreseenList->packed.valid()) {
    const std::uint8_t* packed = foreseenList->packed.get();
    const std::vector<std::uint8_t>& text = foreseenList->text;
    // Offers that were refused, left out or made in another order give a different text, so every
    // byte is compared. The length is tested first, which keeps the comparison within the current
    // text.
    if (packed != nullptr && text.size() == length && std::equal(text.begin(), text.end(), listBuffer.get())) {
      compressedSize = foreseenList->packer.CompressedSize();
      return packed;
    }
  }
  const std::uint8_t* packed = compressor.Compress(listBuffer.get(), length);
  compressedSize = compressor.CompressedSize();
  return packed;
}

// Writes the parts one behind the other, each offset following from the size before it. With the
// list at 5300 and 200 packed bytes, the block table starts at 5500; 10 entries take 280 bytes, so
// the hash table starts at 5780; 16 slots take 320 and end at 6100.
std::int32_t RPQ::Impl::Commit() {
  if (state == RPQState::Failed) return RPQ_WRITE_FAILED;
  if (state != RPQState::Updating) return RPQ_NO_UPDATE;
  RPQBlockEntry* list = FindBlock(kListFileName);
  if (list == nullptr) return RPQ_NO_UPDATE;

  std::uint32_t packedSize = 0;
  const std::uint8_t* packed = PackedListText(list->fileSize, packedSize);
  if (packed == nullptr) return RPQ_COMPRESS_FAILED;
  const std::uint32_t blockCount = RingCount(header.blockRingStart, header.blockRingNext, slotCount);
  // The check uses the real packed size and precedes every change to the list block and the
  // header, so on refusal the update is still open and intact.
  if (std::uint64_t{list->fileOffset} + packedSize + std::uint64_t{blockCount} * kBlockEntrySize +
          std::uint64_t{slotCount} * kHashEntrySize >
      kMaxFilePosition)
    return RPQ_TOO_LARGE;

  list->flags |= kBlockCompressed;
  list->storedSize = packedSize;
  if (std::int32_t written = WriteAt(list->fileOffset, {packed, packedSize}); written < 0) return written;

  header.blockTableOffset = list->fileOffset + packedSize;
  if (std::int32_t written = WriteBlockTable(); written < 0) return written;

  // Must follow WriteBlockTable, which sets the blockCount used here.
  header.hashTableOffset = header.blockTableOffset + header.blockCount * kBlockEntrySize;
  std::vector<std::uint8_t> table(std::size_t{slotCount} * kHashEntrySize);
  EncodeHashEntries(hashTable, table);
  if (std::int32_t written = WriteAt(header.hashTableOffset, table); written < 0) return written;

  // Asked after the tables are written, so it includes them. It is the file's real length, which
  // can lie beyond the hash table's end because the file is not shortened here.
  const std::uint32_t length = FileLength(fileHandle.Get());
  if (length == INVALID_SET_FILE_POINTER) {
    FailWrites();
    return RPQ_WRITE_FAILED;
  }
  header.archiveSize = length;
  std::array<std::uint8_t, kHeaderSize> head{};
  EncodeHeader(header, head);
  // The header goes last, since its offsets and archive size are known only after the writes
  // before it.
  if (std::int32_t written = WriteAt(kHeaderOffset, head); written < 0) return written;
  // Only the list buffers go. The hold and the journal stay, so that the update can still be
  // undone until SetVersion keeps it.
  EndUpdate();
  state = RPQState::Committed;
  return RPQ_OK;
}

// Needs header.blockTableOffset set. A ring of 8 with start 6 and 4 entries is written as 6, 7 and
// then 0, 1, so in the file the table no longer wraps.
std::int32_t RPQ::Impl::WriteBlockTable() {
  const std::uint32_t start = header.blockRingStart;
  header.blockCount = RingCount(start, header.blockRingNext, slotCount);
  const RingRuns runs = BlockTableRuns(start, header.blockCount, slotCount);
  std::vector<std::uint8_t> bytes(std::size_t{header.blockCount} * kBlockEntrySize);
  const std::span<std::uint8_t> out(bytes);
  const std::span<const RPQBlockEntry> ring(blockTable);
  EncodeBlockEntries(ring.subspan(runs.head.first, runs.head.count),
                     out.first(std::size_t{runs.head.count} * kBlockEntrySize));
  EncodeBlockEntries(ring.first(runs.tail.count), out.subspan(std::size_t{runs.head.count} * kBlockEntrySize));
  return WriteAt(header.blockTableOffset, bytes);
}

std::int32_t RPQ::Impl::SetVersion(std::uint32_t major, std::uint32_t minor) {
  if (state == RPQState::Closed) return RPQ_NOT_OPEN;
  if (state == RPQState::Failed) return RPQ_WRITE_FAILED;
  if (state == RPQState::Updating) return RPQ_UPDATE_OPEN;
  // After Commit the header was saved at BeginUpdate; on its own the stamp saves it now.
  if (state == RPQState::Open) {
    if (const std::int32_t held = HoldUnchanged(); held != RPQ_OK) return held;
    // No ranges are named, because the stamp changes only the header, which the journal saves in
    // its own head.
    if (!BeginJournal({})) return RPQ_WRITE_FAILED;
  }
  header.versionMajor = major;
  header.versionMinor = minor;
  std::array<std::uint8_t, kHeaderSize> head{};
  EncodeHeader(header, head);
  // WriteAt has already rolled back and released the hold when it fails, so there is nothing to
  // undo here.
  if (std::int32_t written = WriteAt(kHeaderOffset, head); written < 0) return written;
  // The stamp is on the disk: removing the journal commits the transaction.
  state = RPQState::Committed;
  return KeepCommitted() ? RPQ_OK : RPQ_WRITE_FAILED;
}

std::int32_t RPQ::Impl::WriteAt(std::uint32_t position, std::span<const std::uint8_t> bytes) {
  if (state == RPQState::Closed || state == RPQState::Failed) return RPQ_WRITE_FAILED;
  // A member with no stored bytes succeeds without touching the journal or the file.
  if (bytes.empty()) return RPQ_OK;
  const ByteRange written[] = {{position, position + bytes.size()}};
  // The order matters: the old bytes must be in the journal before they are overwritten, and when
  // saving them fails the write is not tried.
  if (!journal.Protect(written) || !WriteAllAt(fileHandle.Get(), position, bytes)) {
    FailWrites();
    return RPQ_WRITE_FAILED;
  }
  return RPQ_OK;
}

// With the journal skipped this succeeds without one. The file's length is needed in either case,
// and failing to get it counts as failure.
bool RPQ::Impl::BeginJournal(std::span<const ByteRange> ranges) {
  const std::uint32_t length = FileLength(fileHandle.Get());
  if (length != INVALID_SET_FILE_POINTER &&
      (journalMode == Journal::Skipped || journal.Begin(fileHandle.Get(), journalPath, length, ranges)))
    return true;
  FileReleaseHold(fileHandle.Get());
  return false;
}

bool RPQ::Impl::KeepCommitted() {
  state = RPQState::Open;
  // The update's writes and the stamp, none of them synced yet, reach the disk before the
  // archive's mark and then the journal that can undo them go.
  if (FileSync(fileHandle.Get()) && journal.Finish()) {
    FileReleaseHold(fileHandle.Get());
    return true;
  }
  // When the sync fails, Finish has not been called, so the journal is still there for the
  // rollback.
  FailWrites();
  return false;
}

// Takes the list text at its worst-case size, so data accepted here still fits at Commit however
// badly the text compresses. dataEnd is where the list would then start.
bool RPQ::Impl::FitsBelowLimit(std::uint64_t dataEnd, std::uint32_t listLength, std::uint32_t blockCount) const {
  const std::uint64_t end = dataEnd + TLzo::WorstCaseSize(listLength) + std::uint64_t{blockCount} * kBlockEntrySize +
                            std::uint64_t{slotCount} * kHashEntrySize;
  return end <= kMaxFilePosition;
}

void RPQ::Impl::EndUpdate() {
  // Waits for a compression still running, as the thread uses the text and packer being freed.
  foreseenList.reset();
  listBuffer.reset();
  listCapacity = 0;
}

}  // namespace pellorin
