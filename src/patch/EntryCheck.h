#pragma once
// What an entry of a patch package must be before its stored bytes reach the archive: the
// rules by which rpq verify judges a member, applied to the entry. Its sizes and offsets lie
// inside its data file (EntryFits, PatchPackage.h); the rest is here. A package with one
// entry that fails is damaged, and is refused whole.
#include <cstdint>
#include <span>

#include "PatchPackage.h"
#include "archive/MemberDataCheck.h"

namespace pellorin {

// The rules that need no stored byte: the archive can read a member of the entry's fileSize
// (below 2 GiB), and a stored entry (flags bit 0 clear) holds exactly its fileSize bytes.
bool EntrySizesAgree(const PatchEntry& entry);

// The rules for the entry as it is offered, one entry after another. The flags: every flag
// bit is carried as given for a new member, but a member that the archive holds is marked
// compressed when it is replaced, whatever the entry says, so an entry that replaces one
// must be compressed. The stored bytes: a compressed entry's are one LZO1X stream that the
// checked decompressor turns into exactly its fileSize bytes. Holds one buffer, as large as
// the largest entry checked.
class EntryDataCheck {
public:
  // stored: the entry's storedSize bytes from its data file; replaces: whether it replaces a
  // member of the archive (RPQ::Replaces).
  bool Sound(const PatchEntry& entry, std::span<const std::uint8_t> stored, bool replaces);

private:
  CompressedBytesCheck check_;
};

}  // namespace pellorin
