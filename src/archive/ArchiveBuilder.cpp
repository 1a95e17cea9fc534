/*
 * Lays out an archive one member at a time and turns the finished layout into bytes or a file.
 * Start checks the plan and sets up empty tables, Add places one member, and Finish adds the list
 * file and fills in the header. They share the next data offset, the ring index and the hash
 * table, so the order of the Add calls decides the layout. Stored bytes leave through the caller's
 * sink, and BuildArchive's sink gathers them in memory for the image. Bytes and WriteTo send the
 * same pieces through ForEachPiece.
 */
#include "archive/ArchiveBuilder.h"

#include <algorithm>
#include <functional>
#include <random>
#include <span>

#include "archive/HashChains.h"
#include "archive/MemberName.h"
#include "archive/NameHash.h"
#include "archive/NewArchiveFile.h"
#include "archive/RPQResults.h"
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
  // The block table is written in ring order from blockRingStart, so a ring that wraps is encoded
  // as two runs. In a ring of 16 with start 14 and 5 blocks, head covers entries 14 and 15 and
  // tail covers 0 to 2.
  const RingRuns runs = BlockTableRuns(h.blockRingStart, h.blockCount, h.hashTableSize);
  std::vector<std::uint8_t> blocks(std::size_t{h.blockCount} * kBlockEntrySize);
  const std::span<const RPQBlockEntry> ring(image.blockRing);
  EncodeBlockEntries(ring.subspan(runs.head.first, runs.head.count),
                     std::span(blocks).first(std::size_t{runs.head.count} * kBlockEntrySize));
  EncodeBlockEntries(ring.first(runs.tail.count),
                     std::span(blocks).subspan(std::size_t{runs.head.count} * kBlockEntrySize));
  put(h.blockTableOffset, blocks);

  std::vector<std::uint8_t> hashes(image.hashTable.size() * kHashEntrySize);
  EncodeHashEntries(image.hashTable, hashes);
  put(h.hashTableOffset, hashes);
}

bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

void AppendListName(std::string& text, std::string_view name) {
  if (!text.empty()) text += '\x0D';
  text += LoweredName(name).View();
}

}  // namespace

std::vector<std::uint8_t> ArchiveImage::Bytes() const {
  std::vector<std::uint8_t> file;
  // A piece that begins past the current end leaves zeros between; one that begins before it, as a
  // changed header offset can cause, overwrites what an earlier piece put there.
  ForEachPiece(*this, [&file](std::uint64_t position, std::span<const std::uint8_t> bytes) {
    const std::size_t end = static_cast<std::size_t>(position) + bytes.size();
    if (file.size() < end) file.resize(end, 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(position));
  });
  return file;
}

bool ArchiveImage::WriteFile(const std::string& path) const {
  NewArchiveFile file(path);
  return WriteTo(file) && file.Commit();
}

bool ArchiveImage::WriteTo(NewArchiveFile& file) const {
  bool ok = true;
  // After the first failed Put the remaining pieces are still encoded but no longer written.
  ForEachPiece(
      *this, [&](std::uint64_t position, std::span<const std::uint8_t> bytes) { ok = ok && file.Put(position, bytes); });
  return ok;
}

std::string ListTextOf(const std::vector<ArchiveMember>& members) {
  std::string text;
  for (const ArchiveMember& m : members) AppendListName(text, m.name);
  text += '\0';
  return text;
}

std::optional<ArchiveAssembler> ArchiveAssembler::Start(const ArchivePlan& plan, std::uint64_t memberCount,
                                                        std::string* error) {
  const std::uint32_t size = plan.hashTableSize;
  if (!ValidHashTableSize(size)) {
    Fail(error, "hashTableSize " + std::to_string(size) + " is not a power of two");
    return std::nullopt;
  }
  if (plan.blockRingStart >= size) {
    Fail(error, "blockRingStart is not below hashTableSize");
    return std::nullopt;
  }
  const std::uint64_t count = memberCount + (plan.listFile ? 1 : 0);
  // One ring position must stay unused: in a full ring the next index would come round to the
  // start again, as in an empty one. A ring of 16 takes 15 blocks, so 14 members plus the list
  // file.
  if (count > size - 1) {
    Fail(error, std::to_string(count) + " members do not fit a ring of " + std::to_string(size));
    return std::nullopt;
  }
  if (plan.dataStart < kArchiveHeadSize) {
    Fail(error, "dataStart lies inside the archive head");
    return std::nullopt;
  }

  ArchiveAssembler a;
  a.plan_ = plan;
  a.plan_.members.clear();
  a.memberCount_ = memberCount;
  a.crypt_ = std::make_unique<CryptTable>();
  BuildCryptTable(*a.crypt_);
  a.lzo_ = std::make_unique<TLzo>();
  a.image_.hashTable.assign(size, kFreeHashEntry);
  a.image_.blockRing.assign(size, RPQBlockEntry{});
  a.image_.dataStart = plan.dataStart;
  a.ringIndex_ = plan.blockRingStart;
  a.nextOffset_ = plan.dataStart;
  return a;
}

// Places one member: its data at the next offset, its block entry at the next ring index, its
// hash entry by the slot-claiming rule.
bool ArchiveAssembler::Add(const ArchiveMember& m, const ArchiveDataSink& put, std::string* error) {
  if (placed_ == memberCount_) return Fail(error, "more members than the " + std::to_string(memberCount_) + " planned");
  if (!FitsNameBuffer(m.name) || m.name.find('\0') != std::string::npos)
    return Fail(error, "a name of " + std::to_string(m.name.size()) + " bytes is too long or holds a NUL");
  // stored only borrows its bytes, from m.content or from what lzo_ returned, so a sink that needs
  // them after put returns has to copy them.
  std::span<const std::uint8_t> stored = m.content;
  if (m.compressed) {
    const std::uint8_t* packed = lzo_->Compress(m.content.data(), static_cast<std::uint32_t>(m.content.size()));
    if (packed == nullptr) return Fail(error, "cannot compress " + m.name);
    stored = {packed, lzo_->CompressedSize()};
  }
  const std::uint64_t offset = nextOffset_;
  // The end must stay below the limit, which keeps the 32-bit casts below lossless: from offset
  // 2147483000, 647 bytes end at 2147483647 and pass, while 648 are refused.
  if (offset + stored.size() >= kLimit) return Fail(error, "the data of " + m.name + " reaches 2 GiB");

  const SlotClaim claim = ClaimHashSlot(image_.hashTable, firstFree_, HashNameAll(*crypt_, m.name));
  if (claim.code == RPQ_NAME_TAKEN) return Fail(error, "the name " + m.name + " is given twice");
  if (claim.code != RPQ_OK) return Fail(error, "no free hash slot for " + m.name);
  if (!put(offset, stored)) return Fail(error, "cannot write the data of " + m.name);
  // The hash entry holds the ring index, not the place in the written table: with start 14 in a
  // ring of 16, the third member gets 0 although its entry is the third one written.
  image_.hashTable[claim.slot].blockIndex = static_cast<std::int32_t>(ringIndex_);

  RPQBlockEntry& block = image_.blockRing[ringIndex_];
  block.fileOffset = static_cast<std::uint32_t>(offset);
  block.storedSize = static_cast<std::uint32_t>(stored.size());
  block.fileSize = m.fileSize.value_or(static_cast<std::uint32_t>(m.content.size()));
  block.flags = m.extraFlags | (m.compressed ? kBlockCompressed : 0u);
  block.hashSlot = claim.slot;
  block.versionMajor = m.versionMajor;
  block.versionMinor = m.versionMinor;
  nextOffset_ += stored.size();
  ringIndex_ = ringIndex_ + 1 == plan_.hashTableSize ? 0 : ringIndex_ + 1;
  ++placed_;
  if (plan_.listFile && !plan_.listText) AppendListName(listText_, m.name);
  return true;
}

std::optional<ArchiveImage> ArchiveAssembler::Finish(const ArchiveDataSink& put, std::string* error) {
  if (plan_.listFile) {
    ArchiveMember list;
    list.name = std::string(kListFileName);
    if (plan_.listText) {
      list.content.assign(plan_.listText->begin(), plan_.listText->end());
    } else {
      // The names are copied before Add runs, so the list does not name itself.
      list.content.assign(listText_.begin(), listText_.end());
      list.content.push_back(0);
    }
    list.compressed = plan_.listFileCompressed;
    // Start counted the list file against the ring but not in memberCount_, and Add refuses once
    // placed_ reaches that number.
    ++memberCount_;
    if (!Add(list, put, error)) return std::nullopt;
  }

  const std::uint64_t blockTableOffset = nextOffset_;
  // The block table holds just the placed entries, the hash table every slot: three members and
  // the list file in a ring of 64 make 4 block entries and 64 hash entries.
  const std::uint64_t hashTableOffset = blockTableOffset + placed_ * kBlockEntrySize;
  const std::uint32_t size = plan_.hashTableSize;
  const std::uint64_t end = hashTableOffset + std::uint64_t{size} * kHashEntrySize;
  if (end >= kLimit) {
    Fail(error, "the archive would reach 2 GiB");
    return std::nullopt;
  }
  RPQHeader& h = image_.header;
  h.archiveSize = static_cast<std::uint32_t>(end);
  h.versionMajor = plan_.versionMajor;
  h.versionMinor = plan_.versionMinor;
  h.reserved = plan_.reserved;
  h.blockTableOffset = static_cast<std::uint32_t>(blockTableOffset);
  h.blockCount = static_cast<std::uint32_t>(placed_);
  h.blockRingStart = plan_.blockRingStart;
  h.blockRingNext = ringIndex_;
  h.hashTableOffset = static_cast<std::uint32_t>(hashTableOffset);
  h.hashTableSize = size;
  // The image is moved out, so the assembler is spent after this.
  return std::move(image_);
}

std::optional<ArchiveImage> BuildArchive(const ArchivePlan& plan, std::string* error) {
  std::optional<ArchiveAssembler> assembler = ArchiveAssembler::Start(plan, plan.members.size(), error);
  if (!assembler) return std::nullopt;
  std::vector<std::uint8_t> data;
  // The position can be ignored because each member's bytes start where the last ones ended, so
  // data stays one unbroken run from dataStart.
  const ArchiveDataSink keep = [&data](std::uint64_t, std::span<const std::uint8_t> stored) {
    data.insert(data.end(), stored.begin(), stored.end());
    return true;
  };
  for (const ArchiveMember& m : plan.members)
    if (!assembler->Add(m, keep, error)) return std::nullopt;
  std::optional<ArchiveImage> image = assembler->Finish(keep, error);
  if (image) image->data = std::move(data);
  return image;
}

}  // namespace pellorin
