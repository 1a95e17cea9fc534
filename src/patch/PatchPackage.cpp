/*
 * Loads a patch index whole and reads a data file one entry at a time, giving nullopt for contents
 * that break a bound and letting the stream's exceptions pass through. PatchIndex::Load walks the
 * records front to back, since each name length decides where the next record starts.
 * PatchData::Read tests an entry against the file's length before it seeks. Both take their bytes
 * through HeldBytes::Read.
 */
#include "PatchPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/FileStream.h"

namespace pellorin {

namespace {

constexpr unsigned kShareAll = fmOpenRead | fmShareDenyNone;
// Another run reading the same package is no reason to fail: only writers are kept out.
constexpr unsigned kShareReading = fmOpenRead | fmShareDenyWrite;

PatchIndexHeader HeaderAt(std::span<const std::uint8_t> bytes) {
  return DecodePatchIndexHeader(bytes.first<kPatchIndexHeaderSize>());
}

}  // namespace

HeldBytes HeldBytes::Read(TFileStream& stream, std::uint64_t count) {
  // Keeps the cast and the 16 added bytes below from wrapping.
  if (count > SIZE_MAX - 16) throw std::bad_alloc();
  HeldBytes held;
  held.data_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(count) + 16);
  std::fill_n(held.data_.get() + count, 16, std::uint8_t{0});
  // After a short read, Bytes() ends where the read did, before the part of the buffer that was
  // never written.
  held.size_ = stream.Read(held.data_.get(), static_cast<std::size_t>(count));
  return held;
}

std::optional<PatchIndexHeader> ReadPatchIndexHeader(const std::string& path) {
  TFileStream stream(path, kShareAll);
  std::uint8_t head[kPatchIndexHeaderSize];
  if (stream.Read(head, sizeof head) != sizeof head) return std::nullopt;
  return HeaderAt(head);
}

std::optional<PatchIndex> PatchIndex::Load(const std::string& path) {
  PatchIndex index;
  TFileStream stream(path, kShareReading);
  // A file that shrank since its size was taken is as long as what could be read.
  index.contents_ = HeldBytes::Read(stream, stream.Size());
  const std::span<const std::uint8_t> bytes = index.contents_.Bytes();
  const std::uint64_t size = bytes.size();
  if (size < kPatchIndexHeaderSize) return std::nullopt;
  index.header_ = HeaderAt(bytes);

  // The product is taken in 64 bits: 0x40000000 entries would wrap to 0 in 32.
  std::uint64_t position = kPatchIndexHeaderSize + 4ull * index.header_.entryCount;
  if (position > size) return std::nullopt;
  // Every entry takes at least its head, so a count the file cannot hold is refused before
  // anything is reserved for it.
  if (index.header_.entryCount > (size - position) / kPatchEntryHeadSize) return std::nullopt;
  index.entries_.reserve(index.header_.entryCount);

  for (std::uint32_t i = 0; i < index.header_.entryCount; ++i) {
    if (position + kPatchEntryHeadSize > size) return std::nullopt;
    const auto at = static_cast<std::size_t>(position);
    PatchEntry entry = DecodePatchEntryHead(bytes.subspan(at).first<kPatchEntryHeadSize>());
    entry.position = at;
    const std::uint64_t nameStart = position + kPatchEntryHeadSize;
    // The head check above keeps this subtraction from going below zero.
    if (entry.nameLength > size - nameStart) return std::nullopt;
    const auto* name = bytes.data() + nameStart;
    // A nameLength of 0 finds no zero byte and is refused, while a field of one zero byte gives an
    // empty name.
    const void* zero = std::memchr(name, 0, entry.nameLength);
    if (zero == nullptr) return std::nullopt;
    entry.name = std::string_view(reinterpret_cast<const char*>(name),
                                  static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - name));
    index.entries_.push_back(entry);
    // Steps over the whole name field, with whatever follows its first zero byte.
    position = nameStart + entry.nameLength;
  }
  // Moving the index hands over the same heap buffer, so the names still point into it.
  return index;
}

std::string PatchDataFileName(std::uint32_t step) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.pb", static_cast<unsigned>(step));
  return name;
}

std::uint64_t PatchDataSize(const std::string& path) { return TFileStream(path, kShareReading).Size(); }

bool EntryFits(const PatchEntry& entry, std::uint64_t dataSize) {
  // An end exactly at the file's length fits: offset 100 with 28 stored bytes fits 128, not 127.
  return std::uint64_t{entry.dataOffset} + entry.storedSize <= dataSize;
}

PatchData::PatchData(const std::string& path) : stream_(std::make_unique<TFileStream>(path, kShareReading)) {}

// Defined here because the header only declares TFileStream, which unique_ptr needs complete to
// delete.
PatchData::~PatchData() = default;

std::uint64_t PatchData::Size() const { return stream_->Size(); }

std::optional<HeldBytes> PatchData::Read(const PatchEntry& entry) {
  if (!EntryFits(entry, Size())) return std::nullopt;
  stream_->Seek(entry.dataOffset);
  HeldBytes stored = HeldBytes::Read(*stream_, entry.storedSize);
  if (stored.Size() != entry.storedSize) return std::nullopt;
  return stored;
}

}  // namespace pellorin
