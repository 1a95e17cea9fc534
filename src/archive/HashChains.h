#pragma once
// The hash table's chains: finding a member's slot and claiming a slot for a new name. The
// archive object and the archive builder both place names through ClaimHashSlot, so a built
// archive has exactly the table that adding the same names one by one produces.
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/NameHash.h"
#include "archive/RPQFormat.h"

namespace pellorin {

// The slot a name's chain starts from: the low bits of its first hash (table size a power of two).
inline std::uint32_t HomeOf(std::uint32_t hashA, std::size_t tableSize) {
  return hashA & static_cast<std::uint32_t>(tableSize - 1);
}

// The slot whose three hashes equal the name's, walking the chain from the home slot; -1 when
// there is none. The walk never takes more steps than the table has slots.
std::int32_t FindSlot(std::span<const RPQHashEntry> table, const NameHashes& hashes);

// The lowest free slot at or after from, or table.size() when there is none.
std::uint32_t FirstFreeSlot(std::span<const RPQHashEntry> table, std::uint32_t from = 0);

struct SlotClaim {
  std::int32_t code;   // RPQ_OK, RPQ_NAME_TAKEN or RPQ_NO_ROOM
  std::uint32_t slot;  // the claimed slot (when code is RPQ_OK)
};

// Claims a slot for a new name (table size a power of two):
//  - a free home slot takes the name;
//  - a home slot that heads the name's own chain sends it to the first free slot counted
//    from slot 0, linked at the end of the chain;
//  - a home slot held by another chain's entry: that entry moves to the first free slot, its
//    predecessor is relinked to it, and the name takes the home slot with nextSlot -1.
// The claimed entry gets the three hashes; its blockIndex is left for the caller, who must
// set it before the next claim. firstFree is the caller's cursor: no free slot lies below it.
// Slots are never freed, so the cursor only moves forward and a claim costs one chain walk
// however full the table is. A name already present fails with RPQ_NAME_TAKEN, a full table
// with RPQ_NO_ROOM; a failed claim changes nothing.
SlotClaim ClaimHashSlot(std::span<RPQHashEntry> table, std::uint32_t& firstFree, const NameHashes& hashes);

}  // namespace pellorin
