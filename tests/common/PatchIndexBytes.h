#pragma once
// Patch index files as a test wants them, sound or not: each record's head and name field
// written as given, the header's reserved word and the slot words chosen. Encoded with the
// records' own codecs (patch/PatchFormat.h).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "patch/PatchFormat.h"

namespace pellorin {

// A patch index record with every field as it is to be written, so that a test can
// also write records that a reader must refuse.
struct RawPatchEntry {
  PatchEntry head;        // written as it stands, nameLength too (not its name or position)
  std::string nameField;  // written as it stands: normally the name and a zero byte
};
// A record whose nameLength is the length of its name field.
RawPatchEntry RawEntry(const PatchEntry& head, std::string nameField);

// The bytes of a patch index file: header (reserved written as given), one slot word per
// entry (each holding slotWord), then the records.
std::vector<std::uint8_t> EncodePatchIndex(std::uint32_t versionMajor, std::uint32_t versionMinor,
                                           std::span<const RawPatchEntry> entries, std::uint32_t reserved = 0,
                                           std::uint32_t slotWord = 0);

}  // namespace pellorin
