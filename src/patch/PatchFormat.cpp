/*
 * Translates patch index records between structs and bytes one field at a time, so that struct
 * padding and host byte order never reach the file. Each decoder and its encoder must keep the
 * same offsets, and the fixed-size spans leave the length check to the caller. A writer starts a
 * file with EncodePatchIndexHead and then grows that same vector with AppendPatchEntry, once for
 * each entry the header counts.
 */
#include "patch/PatchFormat.h"

#include "archive/LittleEndian.h"

namespace pellorin {

PatchIndexHeader DecodePatchIndexHeader(std::span<const std::uint8_t, kPatchIndexHeaderSize> bytes) {
  return {LoadLE32(bytes, 0), LoadLE32(bytes, 4), LoadLE32(bytes, 8), LoadLE32(bytes, 12)};
}

void EncodePatchIndexHeader(const PatchIndexHeader& header, std::span<std::uint8_t, kPatchIndexHeaderSize> bytes) {
  StoreLE32(bytes, 0, header.versionMajor);
  StoreLE32(bytes, 4, header.versionMinor);
  StoreLE32(bytes, 8, header.reserved);
  StoreLE32(bytes, 12, header.entryCount);
}

PatchEntry DecodePatchEntryHead(std::span<const std::uint8_t, kPatchEntryHeadSize> bytes) {
  PatchEntry e;
  e.versionMajor = LoadLE32(bytes, 0);
  e.versionMinor = LoadLE32(bytes, 4);
  e.flags = LoadLE32(bytes, 8);
  e.dataOffset = LoadLE32(bytes, 12);
  e.storedSize = LoadLE32(bytes, 16);
  e.fileSize = LoadLE32(bytes, 20);
  e.nameLength = LoadLE32(bytes, 24);
  return e;
}

void EncodePatchEntryHead(const PatchEntry& e, std::span<std::uint8_t, kPatchEntryHeadSize> bytes) {
  StoreLE32(bytes, 0, e.versionMajor);
  StoreLE32(bytes, 4, e.versionMinor);
  StoreLE32(bytes, 8, e.flags);
  StoreLE32(bytes, 12, e.dataOffset);
  StoreLE32(bytes, 16, e.storedSize);
  StoreLE32(bytes, 20, e.fileSize);
  StoreLE32(bytes, 24, e.nameLength);
}

std::vector<std::uint8_t> EncodePatchIndexHead(const PatchIndexHeader& header) {
  // The vector's zero fill makes the slot words: 3 entries give 16 + 12 = 28 bytes.
  std::vector<std::uint8_t> out(kPatchIndexHeaderSize + 4 * std::size_t{header.entryCount});
  EncodePatchIndexHeader(header, std::span(out).first<kPatchIndexHeaderSize>());
  return out;
}

void AppendPatchEntry(const PatchEntry& head, std::string_view nameField, std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + kPatchEntryHeadSize);
  // The span is taken after the resize, which may move the buffer.
  EncodePatchEntryHead(head, std::span(out).subspan(at).first<kPatchEntryHeadSize>());
  out.insert(out.end(), nameField.begin(), nameField.end());
}

}  // namespace pellorin
