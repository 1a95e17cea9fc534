#pragma once
// The records of a patch index file and their byte layout. Every field is a 32-bit
// little-endian value; records are decoded from and encoded to byte spans field by field.
//
//   0                     PatchIndexHeader (16 bytes)
//   16                    entryCount slot words, never read
//   16 + 4 * entryCount   entryCount records back to back: a PatchEntry's 28-byte head, then
//                         its name field of nameLength bytes (the name and a zero byte)
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "archive/RPQFormat.h"

namespace pellorin {

inline constexpr std::size_t kPatchIndexHeaderSize = 16;
inline constexpr std::size_t kPatchEntryHeadSize = 28;

struct PatchIndexHeader {
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t reserved = 0;
  std::uint32_t entryCount = 0;
  bool operator==(const PatchIndexHeader&) const = default;
};

// One record of a patch index: the fields of its head, then its name. In an entry of a loaded
// index, name points into the index's buffer and holds the bytes of the name field before its
// first zero byte, and position is the record's offset in the file.
struct PatchEntry {
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t flags = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t storedSize = 0;
  std::uint32_t fileSize = 0;
  std::uint32_t nameLength = 0;
  std::string_view name{};
  std::size_t position = 0;
  // The stored bytes are one LZO1X stream, as the archive's block flags say it.
  bool IsCompressed() const { return (flags & kBlockCompressed) != 0; }
  bool operator==(const PatchEntry&) const = default;
};

PatchIndexHeader DecodePatchIndexHeader(std::span<const std::uint8_t, kPatchIndexHeaderSize> bytes);
void EncodePatchIndexHeader(const PatchIndexHeader& header, std::span<std::uint8_t, kPatchIndexHeaderSize> bytes);
// The head's seven fields, nameLength as it stands; name and position are left to the reader,
// who finds the name field behind the head.
PatchEntry DecodePatchEntryHead(std::span<const std::uint8_t, kPatchEntryHeadSize> bytes);
void EncodePatchEntryHead(const PatchEntry& entry, std::span<std::uint8_t, kPatchEntryHeadSize> bytes);

// The start of an index file: the header, then entryCount slot words of zero.
std::vector<std::uint8_t> EncodePatchIndexHead(const PatchIndexHeader& header);
// Appends one record: the head as it stands, then nameField's bytes as given (a writer gives
// the name and a zero byte, and a nameLength that counts them).
void AppendPatchEntry(const PatchEntry& head, std::string_view nameField, std::vector<std::uint8_t>& out);

}  // namespace pellorin
