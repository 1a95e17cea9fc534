/*
 * Converts the records of an archive file between bytes and structs, and works out which entries
 * of the circular block table are in use. The single-record functions name each field's byte
 * offset outright, so struct padding never reaches the file; the functions for runs of records cut
 * a larger buffer into slices and hand each slice to them. The ring functions at the end are plain
 * arithmetic, shared by the code that loads, checks and writes the tables so that they agree on
 * where the ring wraps.
 */
#include "archive/RPQFormat.h"

#include "archive/LittleEndian.h"

namespace pellorin {

RPQPreamble DecodePreamble(std::span<const std::uint8_t, kPreambleSize> bytes) {
  return {LoadLE32(bytes, 0), LoadLE32(bytes, 4)};
}

void EncodePreamble(const RPQPreamble& preamble, std::span<std::uint8_t, kPreambleSize> bytes) {
  StoreLE32(bytes, 0, preamble.magic);
  StoreLE32(bytes, 4, preamble.headerTag);
}

RPQHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  RPQHeader h;
  h.archiveSize = LoadLE32(bytes, 0);
  h.versionMajor = LoadLE32(bytes, 4);
  h.versionMinor = LoadLE32(bytes, 8);
  h.reserved = LoadLE32(bytes, 12);
  h.blockTableOffset = LoadLE32(bytes, 16);
  h.blockCount = LoadLE32(bytes, 20);
  h.blockRingStart = LoadLE32(bytes, 24);
  h.blockRingNext = LoadLE32(bytes, 28);
  h.hashTableOffset = LoadLE32(bytes, 32);
  h.hashTableSize = LoadLE32(bytes, 36);
  return h;
}

void EncodeHeader(const RPQHeader& h, std::span<std::uint8_t, kHeaderSize> bytes) {
  StoreLE32(bytes, 0, h.archiveSize);
  StoreLE32(bytes, 4, h.versionMajor);
  StoreLE32(bytes, 8, h.versionMinor);
  StoreLE32(bytes, 12, h.reserved);
  StoreLE32(bytes, 16, h.blockTableOffset);
  StoreLE32(bytes, 20, h.blockCount);
  StoreLE32(bytes, 24, h.blockRingStart);
  StoreLE32(bytes, 28, h.blockRingNext);
  StoreLE32(bytes, 32, h.hashTableOffset);
  StoreLE32(bytes, 36, h.hashTableSize);
}

RPQHashEntry DecodeHashEntry(std::span<const std::uint8_t, kHashEntrySize> bytes) {
  RPQHashEntry e;
  e.hashA = LoadLE32(bytes, 0);
  e.hashB = LoadLE32(bytes, 4);
  e.hashC = LoadLE32(bytes, 8);
  // The cast turns a stored 0xFFFFFFFF into -1, which marks a free slot here and the end of a
  // chain in nextSlot.
  e.blockIndex = static_cast<std::int32_t>(LoadLE32(bytes, 12));
  e.nextSlot = static_cast<std::int32_t>(LoadLE32(bytes, 16));
  return e;
}

void EncodeHashEntry(const RPQHashEntry& e, std::span<std::uint8_t, kHashEntrySize> bytes) {
  StoreLE32(bytes, 0, e.hashA);
  StoreLE32(bytes, 4, e.hashB);
  StoreLE32(bytes, 8, e.hashC);
  StoreLE32(bytes, 12, static_cast<std::uint32_t>(e.blockIndex));
  StoreLE32(bytes, 16, static_cast<std::uint32_t>(e.nextSlot));
}

RPQBlockEntry DecodeBlockEntry(std::span<const std::uint8_t, kBlockEntrySize> bytes) {
  RPQBlockEntry e;
  e.fileOffset = LoadLE32(bytes, 0);
  e.storedSize = LoadLE32(bytes, 4);
  e.fileSize = LoadLE32(bytes, 8);
  e.flags = LoadLE32(bytes, 12);
  e.hashSlot = LoadLE32(bytes, 16);
  e.versionMajor = LoadLE32(bytes, 20);
  e.versionMinor = LoadLE32(bytes, 24);
  return e;
}

void EncodeBlockEntry(const RPQBlockEntry& e, std::span<std::uint8_t, kBlockEntrySize> bytes) {
  StoreLE32(bytes, 0, e.fileOffset);
  StoreLE32(bytes, 4, e.storedSize);
  StoreLE32(bytes, 8, e.fileSize);
  StoreLE32(bytes, 12, e.flags);
  StoreLE32(bytes, 16, e.hashSlot);
  StoreLE32(bytes, 20, e.versionMajor);
  StoreLE32(bytes, 24, e.versionMinor);
}

// The entry count drives the loop, so entry 2 comes from bytes 40 to 59. subspan does not check
// its range: bytes must reach past the last entry.
void DecodeHashEntries(std::span<const std::uint8_t> bytes, std::span<RPQHashEntry> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i] = DecodeHashEntry(bytes.subspan(i * kHashEntrySize).first<kHashEntrySize>());
}

void EncodeHashEntries(std::span<const RPQHashEntry> entries, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    EncodeHashEntry(entries[i], bytes.subspan(i * kHashEntrySize).first<kHashEntrySize>());
}

void DecodeBlockEntries(std::span<const std::uint8_t> bytes, std::span<RPQBlockEntry> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i] = DecodeBlockEntry(bytes.subspan(i * kBlockEntrySize).first<kBlockEntrySize>());
}

void EncodeBlockEntries(std::span<const RPQBlockEntry> entries, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    EncodeBlockEntry(entries[i], bytes.subspan(i * kBlockEntrySize).first<kBlockEntrySize>());
}

RingRuns BlockTableRuns(std::uint32_t start, std::uint32_t count, std::uint32_t ringSize) {
  // Compared by subtraction because start + count could overflow. With ringSize 8 and start 6, a
  // count of 2 still fits in one run; a count of 5 gives indexes 6 and 7, then 0 to 2.
  if (count <= ringSize - start) return {{start, count}, {0, 0}};
  std::uint32_t head = ringSize - start;
  return {{start, head}, {0, count - head}};
}

bool RingIndexInUse(std::uint32_t index, std::uint32_t start, std::uint32_t count, std::uint32_t ringSize) {
  if (index >= ringSize) return false;
  // Steps forward from start to index. In a ring of 8 with start 6 and count 5, index 1 is 8 - 6 +
  // 1 = 3 steps on and in use; index 3 is 5 steps on and is not.
  std::uint32_t distance = index >= start ? index - start : ringSize - start + index;
  return distance < count;
}

}  // namespace pellorin
