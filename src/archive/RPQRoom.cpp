// How many new members an archive still takes: the one statement of the room rule, for the
// update's own additions and for a caller that checks a whole package before it writes.
#include <algorithm>
#include <new>
#include <tuple>
#include <vector>

#include "archive/MemberName.h"
#include "archive/RPQImpl.h"

namespace pellorin {

std::uint32_t RPQ::Impl::FreeRingEntries() const { return slotCount - 1 - header.blockCount; }

std::int32_t RPQ::Impl::CheckRoom(std::span<const Offer> offers) {
  if (!IsOpen()) return RPQ_NOT_OPEN;
  std::vector<NameHashes> added;
  try {
    for (const Offer& offer : offers) {
      if (!FitsNameBuffer(offer.name) || IsListFileName(offer.name)) continue;
      const LoweredName lowered(offer.name);
      switch (Place(lowered.View(), offer.storedSize, offer.major, offer.minor).placement) {
        case Placement::NoBlock:
          return RPQ_NO_BLOCK;
        case Placement::Add:
          added.push_back(HashNameAll(cryptTable, lowered.View()));
          break;
        default:
          break;
      }
    }
  } catch (const std::bad_alloc&) {
    return RPQ_NO_MEMORY;
  }
  auto key = [](const NameHashes& h) { return std::tie(h.a, h.b, h.c); };
  std::sort(added.begin(), added.end(), [&](const NameHashes& l, const NameHashes& r) { return key(l) < key(r); });
  const auto newMembers = static_cast<std::uint64_t>(std::unique(added.begin(), added.end()) - added.begin());
  const auto freeSlots = static_cast<std::uint64_t>(
      std::count_if(hashTable.begin(), hashTable.end(), [](const RPQHashEntry& entry) { return entry.IsFree(); }));
  return newMembers <= FreeRingEntries() && newMembers <= freeSlots ? RPQ_OK : RPQ_NO_ROOM;
}

}  // namespace pellorin
