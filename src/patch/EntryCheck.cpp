#include "EntryCheck.h"

#include "archive/RPQFormat.h"
#include "support/FileAccess.h"

namespace pellorin {

namespace {

bool Compressed(const PatchEntry& entry) { return (entry.flags & kBlockCompressed) != 0; }

}  // namespace

bool EntrySizesAgree(const PatchEntry& entry) {
  return entry.fileSize <= kMaxFilePosition && (Compressed(entry) || entry.storedSize == entry.fileSize);
}

bool EntryDataCheck::Sound(const PatchEntry& entry, std::span<const std::uint8_t> stored, bool replaces) {
  if (!Compressed(entry)) return !replaces;
  return check_.Problem(stored, entry.fileSize).empty();
}

}  // namespace pellorin
