#include "archive/ArchiveBuilder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <span>

#include "archive/HashChains.h"
#include "archive/JournalFormat.h"
#include "archive/MemberName.h"
#include "archive/NameHash.h"
#include "archive/RPQ.h"
#include "platform/CopyTempName.h"
#include "platform/FolderSync.h"
#include "platform/WinPath.h"
#include "support/FileLifecycle.h"
#include "support/Lzo.h"

namespace pellorin {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{kMaxFilePosition} + 1;  // 2 GiB

using Piece = std::function<void(std::uint64_t position, std::span<const std::uint8_t> bytes)>;

// Hands every part of the file to put, in file order: head, data, block table, hash table.
void ForEachPiece(const ArchiveImage& image, const Piece& put) {
  std::array<std::uint8_t, kArchiveHeadSize> head{};
  EncodePreamble(image.preamble, std::span(head).first<kPreambleSize>());
  EncodeHeader(image.header, std::span(head).subspan<kHeaderOffset, kHeaderSize>());
  put(0, head);
  put(image.dataStart, image.data);

  const RPQHeader& h = image.header;
  const RingRuns runs = BlockTableRuns(h.blockRingStart, h.blockCount, h.hashTableSize);
  std::vector<std::uint8_t> blocks(std::size_t{h.blockCount} * kBlockEntrySize);
  const std::span<const RPQBlockEntry> ring(image.blockRing);
  EncodeBlockEntries(ring.subspan(runs.head.first, runs.head.count),
                     std::span(blocks).first(std::size_t{runs.head.count} * kBlockEntrySize));
  EncodeBlockEntries(ring.first(runs.tail.count), std::span(blocks).subspan(std::size_t{runs.head.count} * kBlockEntrySize));
  put(h.blockTableOffset, blocks);

  std::vector<std::uint8_t> hashes(image.hashTable.size() * kHashEntrySize);
  EncodeHashEntries(image.hashTable, hashes);
  put(h.hashTableOffset, hashes);
}

bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

// Places one member: its data at the end of image.data, its block entry at ring index, its
// hash entry by the slot-claiming rule.
bool Place(ArchiveImage& image, const CryptTable& crypt, std::uint32_t& firstFree, TLzo& lzo, const ArchiveMember& m,
           std::uint32_t ringIndex, std::string* error) {
  if (!FitsNameBuffer(m.name) || m.name.find('\0') != std::string::npos)
    return Fail(error, "a name of " + std::to_string(m.name.size()) + " bytes is too long or holds a NUL");
  std::span<const std::uint8_t> stored = m.content;
  if (m.compressed) {
    const std::uint8_t* packed = lzo.Compress(m.content.data(), static_cast<std::uint32_t>(m.content.size()));
    if (packed == nullptr) return Fail(error, "cannot compress " + m.name);
    stored = {packed, lzo.CompressedSize()};
  }
  const std::uint64_t offset = std::uint64_t{image.dataStart} + image.data.size();
  if (offset + stored.size() >= kLimit) return Fail(error, "the data of " + m.name + " reaches 2 GiB");

  const SlotClaim claim = ClaimHashSlot(image.hashTable, firstFree, HashNameAll(crypt, m.name));
  if (claim.code == RPQ_NAME_TAKEN) return Fail(error, "the name " + m.name + " is given twice");
  if (claim.code != RPQ_OK) return Fail(error, "no free hash slot for " + m.name);
  image.hashTable[claim.slot].blockIndex = static_cast<std::int32_t>(ringIndex);

  RPQBlockEntry& block = image.blockRing[ringIndex];
  block.fileOffset = static_cast<std::uint32_t>(offset);
  block.storedSize = static_cast<std::uint32_t>(stored.size());
  block.fileSize = m.fileSize.value_or(static_cast<std::uint32_t>(m.content.size()));
  block.flags = m.extraFlags | (m.compressed ? kBlockCompressed : 0u);
  block.hashSlot = claim.slot;
  block.versionMajor = m.versionMajor;
  block.versionMinor = m.versionMinor;
  image.data.insert(image.data.end(), stored.begin(), stored.end());
  return true;
}

}  // namespace

std::vector<std::uint8_t> ArchiveImage::Bytes() const {
  std::vector<std::uint8_t> file;
  ForEachPiece(*this, [&file](std::uint64_t position, std::span<const std::uint8_t> bytes) {
    const std::size_t end = static_cast<std::size_t>(position) + bytes.size();
    if (file.size() < end) file.resize(end, 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(position));
  });
  return file;
}

bool ArchiveImage::WriteFile(const std::string& path) const {
  // A fifo, a folder or a link is never replaced (a fifo would hang the write).
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return false;

  // Written whole and synced beside the destination, then renamed over it: a full disk or a
  // power cut leaves the old archive as it was.
  const std::string temp = ExtractFilePath(path) + CopyTempName(ExtractFileName(path), std::random_device()());
  const FileHandle file = FileCreateNew(temp);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  ForEachPiece(*this, [&](std::uint64_t position, std::span<const std::uint8_t> bytes) {
    ok = ok && position + bytes.size() <= kMaxFilePosition &&
         FileSeekTo(file, static_cast<std::int32_t>(position), FILE_BEGIN) == position;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const std::uint32_t put = FileWriteCount(file, bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
      if (put == 0) ok = false;
      done += put;
    }
  });
  ok = FileSync(file) && ok;
  ok = FileCloseHandle(file) != 0 && ok;
  if (!ok || !FileRename(temp, path) || !SyncFolderOf(path)) {
    FileRemove(temp);
    return false;
  }
  // A journal beside the replaced archive was the old file's: left there, the first Open
  // would only set it aside.
  const std::string journal = path + std::string(kJournalSuffix);
  return !std::filesystem::exists(std::filesystem::symlink_status(journal, error)) ||
         (FileRemove(journal) && SyncFolderOf(journal));
}

std::string ListTextOf(const std::vector<ArchiveMember>& members) {
  std::string text;
  for (const ArchiveMember& m : members) {
    if (!text.empty()) text += '\x0D';
    text += LoweredName(m.name).View();
  }
  text += '\0';
  return text;
}

std::optional<ArchiveImage> BuildArchive(const ArchivePlan& plan, std::string* error) {
  const std::uint32_t size = plan.hashTableSize;
  if (size == 0 || (size & (size - 1)) != 0) {
    Fail(error, "hashTableSize " + std::to_string(size) + " is not a power of two");
    return std::nullopt;
  }
  if (plan.blockRingStart >= size) {
    Fail(error, "blockRingStart is not below hashTableSize");
    return std::nullopt;
  }
  const std::uint64_t count = plan.members.size() + (plan.listFile ? 1 : 0);
  if (count > size - 1) {
    Fail(error, std::to_string(count) + " members do not fit a ring of " + std::to_string(size));
    return std::nullopt;
  }
  if (plan.dataStart < kArchiveHeadSize) {
    Fail(error, "dataStart lies inside the archive head");
    return std::nullopt;
  }

  CryptTable crypt;
  BuildCryptTable(crypt);
  TLzo lzo;
  ArchiveImage image;
  image.hashTable.assign(size, kFreeHashEntry);
  image.blockRing.assign(size, RPQBlockEntry{});
  image.dataStart = plan.dataStart;
  std::uint32_t firstFree = 0;
  std::uint32_t ringIndex = plan.blockRingStart;
  auto next = [size](std::uint32_t index) { return index + 1 == size ? 0 : index + 1; };

  for (const ArchiveMember& m : plan.members) {
    if (!Place(image, crypt, firstFree, lzo, m, ringIndex, error)) return std::nullopt;
    ringIndex = next(ringIndex);
  }
  if (plan.listFile) {
    const std::string text = plan.listText.value_or(ListTextOf(plan.members));
    ArchiveMember list;
    list.name = std::string(kListFileName);
    list.content.assign(text.begin(), text.end());
    list.compressed = plan.listFileCompressed;
    if (!Place(image, crypt, firstFree, lzo, list, ringIndex, error)) return std::nullopt;
    ringIndex = next(ringIndex);
  }

  const std::uint64_t blockTableOffset = std::uint64_t{plan.dataStart} + image.data.size();
  const std::uint64_t hashTableOffset = blockTableOffset + count * kBlockEntrySize;
  const std::uint64_t end = hashTableOffset + std::uint64_t{size} * kHashEntrySize;
  if (end >= kLimit) {
    Fail(error, "the archive would reach 2 GiB");
    return std::nullopt;
  }
  RPQHeader& h = image.header;
  h.archiveSize = static_cast<std::uint32_t>(end);
  h.versionMajor = plan.versionMajor;
  h.versionMinor = plan.versionMinor;
  h.reserved = plan.reserved;
  h.blockTableOffset = static_cast<std::uint32_t>(blockTableOffset);
  h.blockCount = static_cast<std::uint32_t>(count);
  h.blockRingStart = plan.blockRingStart;
  h.blockRingNext = ringIndex;
  h.hashTableOffset = static_cast<std::uint32_t>(hashTableOffset);
  h.hashTableSize = size;
  return image;
}

}  // namespace pellorin
