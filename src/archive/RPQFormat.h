#pragma once
// The records of an RPQ archive file and their byte layout. Every field is a 32-bit
// little-endian value; records are decoded from and encoded to byte spans field by field.
//
//   0                 preamble: magic, headerTag
//   8                 RPQHeader (40 bytes)
//   blockTableOffset  blockCount RPQBlockEntry records, in ring order from blockRingStart
//   hashTableOffset   hashTableSize RPQHashEntry records, slot 0 first
//   fileOffset        each member's storedSize stored bytes
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

namespace pellorin {

inline constexpr std::uint32_t kRPQMagic = 0x1A515052;  // "RPQ" 0x1A
inline constexpr std::uint32_t kRPQHeaderTag = 32;
inline constexpr std::uint32_t kPreambleSize = 8;
inline constexpr std::uint32_t kHeaderOffset = 8;
inline constexpr std::uint32_t kHeaderSize = 40;
inline constexpr std::uint32_t kArchiveHeadSize = kPreambleSize + kHeaderSize;  // 48
inline constexpr std::uint32_t kHashEntrySize = 20;
inline constexpr std::uint32_t kBlockEntrySize = 28;

// Names and paths live in 260-byte buffers: at most 259 bytes and the terminating NUL.
inline constexpr std::size_t kNameBufferSize = 260;
inline constexpr std::size_t kMaxNameLength = kNameBufferSize - 1;

inline constexpr std::string_view kListFileName = "(listfile)";

// Block flags bit 0: the stored bytes are one LZO1X stream.
inline constexpr std::uint32_t kBlockCompressed = 1;

// hashTableSize is a power of two, so that a name's home slot is the low bits of its first
// hash (HashChains.h).
inline bool ValidHashTableSize(std::uint32_t size) { return std::has_single_bit(size); }

struct RPQHeader {
  std::uint32_t archiveSize = 0;
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t reserved = 0;
  std::uint32_t blockTableOffset = 0;
  std::uint32_t blockCount = 0;
  std::uint32_t blockRingStart = 0;
  std::uint32_t blockRingNext = 0;
  std::uint32_t hashTableOffset = 0;
  std::uint32_t hashTableSize = 0;
  bool operator==(const RPQHeader&) const = default;
};

struct RPQHashEntry {
  std::uint32_t hashA = 0xFFFFFFFFu;
  std::uint32_t hashB = 0xFFFFFFFFu;
  std::uint32_t hashC = 0xFFFFFFFFu;
  std::int32_t blockIndex = -1;  // ring index of the member's block entry; -1: free slot
  std::int32_t nextSlot = -1;    // next slot of the same chain; -1 ends it
  bool IsFree() const { return blockIndex == -1; }
  bool operator==(const RPQHashEntry&) const = default;
};

// Version pairs compare major first, then minor: whether (major, minor) is older than
// (thanMajor, thanMinor). An update replaces a member only with a newer pair, and a package
// applies only to an older archive.
constexpr bool VersionOlder(std::uint32_t major, std::uint32_t minor, std::uint32_t thanMajor, std::uint32_t thanMinor) {
  return major < thanMajor || (major == thanMajor && minor < thanMinor);
}

struct RPQBlockEntry {
  std::uint32_t fileOffset = 0;
  std::uint32_t storedSize = 0;
  std::uint32_t fileSize = 0;
  std::uint32_t flags = 0;
  std::uint32_t hashSlot = 0;  // slot the hash entry got when the member was added; never updated
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  bool IsCompressed() const { return (flags & kBlockCompressed) != 0; }
  bool operator==(const RPQBlockEntry&) const = default;
};

// A default RPQHashEntry is a free slot: all 20 bytes 0xFF.
inline constexpr RPQHashEntry kFreeHashEntry{};

struct RPQPreamble {
  std::uint32_t magic = kRPQMagic;
  std::uint32_t headerTag = kRPQHeaderTag;
  bool Valid() const { return magic == kRPQMagic && headerTag == kRPQHeaderTag; }
};

RPQPreamble DecodePreamble(std::span<const std::uint8_t, kPreambleSize> bytes);
void EncodePreamble(const RPQPreamble& preamble, std::span<std::uint8_t, kPreambleSize> bytes);
RPQHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);
void EncodeHeader(const RPQHeader& header, std::span<std::uint8_t, kHeaderSize> bytes);
RPQHashEntry DecodeHashEntry(std::span<const std::uint8_t, kHashEntrySize> bytes);
void EncodeHashEntry(const RPQHashEntry& entry, std::span<std::uint8_t, kHashEntrySize> bytes);
RPQBlockEntry DecodeBlockEntry(std::span<const std::uint8_t, kBlockEntrySize> bytes);
void EncodeBlockEntry(const RPQBlockEntry& entry, std::span<std::uint8_t, kBlockEntrySize> bytes);

// Runs of records: bytes.size() must be entries.size() times the record size.
void DecodeHashEntries(std::span<const std::uint8_t> bytes, std::span<RPQHashEntry> entries);
void EncodeHashEntries(std::span<const RPQHashEntry> entries, std::span<std::uint8_t> bytes);
void DecodeBlockEntries(std::span<const std::uint8_t> bytes, std::span<RPQBlockEntry> entries);
void EncodeBlockEntries(std::span<const RPQBlockEntry> entries, std::span<std::uint8_t> bytes);

// Where the block table's entries sit in the ring: count entries from ring index start, in at
// most two runs (start onward, then 0 onward when the ring wraps). Needs start < ringSize and
// count <= ringSize.
struct RingRun {
  std::uint32_t first;  // ring index of the run's first entry
  std::uint32_t count;
};
struct RingRuns {
  RingRun head;  // from start
  RingRun tail;  // from ring index 0; count 0 when the entries do not wrap
};
RingRuns BlockTableRuns(std::uint32_t start, std::uint32_t count, std::uint32_t ringSize);

// True when ring index lies among the count entries in use from start (ring of ringSize).
bool RingIndexInUse(std::uint32_t index, std::uint32_t start, std::uint32_t count, std::uint32_t ringSize);

}  // namespace pellorin
