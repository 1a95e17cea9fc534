/*
 * Builds the bytes of a patch index in memory: the head, then one slot word per entry, then the
 * records, whose heads are passed on as given, even with a nameLength that doesn't fit.
 */
#include "common/PatchIndexBytes.h"

#include <utility>

#include "archive/LittleEndian.h"

namespace pellorin {

RawPatchEntry RawEntry(const PatchEntry& head, std::string nameField) {
  RawPatchEntry entry{head, std::move(nameField)};
  // Replaces the length that came with head: a five-letter name and its zero byte give 6.
  entry.head.nameLength = static_cast<std::uint32_t>(entry.nameField.size());
  return entry;
}

std::vector<std::uint8_t> EncodePatchIndex(std::uint32_t versionMajor, std::uint32_t versionMinor,
                                           std::span<const RawPatchEntry> entries, std::uint32_t reserved,
                                           std::uint32_t slotWord) {
  std::vector<std::uint8_t> out =
      EncodePatchIndexHead({versionMajor, versionMinor, reserved, static_cast<std::uint32_t>(entries.size())});
  // Runs before the records are appended: the third slot word belongs at kPatchIndexHeaderSize +
  // 8.
  for (std::size_t i = 0; i < entries.size(); ++i) StoreLE32(out, kPatchIndexHeaderSize + 4 * i, slotWord);
  for (const RawPatchEntry& entry : entries) AppendPatchEntry(entry.head, entry.nameField, out);
  return out;
}

}  // namespace pellorin
