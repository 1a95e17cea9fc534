#include "archive/HashChains.h"

#include "archive/RPQResults.h"

namespace pellorin {
namespace {

bool Holds(const RPQHashEntry& e, const NameHashes& h) { return e.hashA == h.a && e.hashB == h.b && e.hashC == h.c; }

// Moves the cursor past the slot just claimed and past slots that are no longer free.
void AdvanceCursor(std::span<const RPQHashEntry> table, std::uint32_t& firstFree, std::uint32_t claimed) {
  while (firstFree < table.size() && (firstFree == claimed || !table[firstFree].IsFree())) ++firstFree;
}

}  // namespace

std::int32_t FindSlot(std::span<const RPQHashEntry> table, const NameHashes& hashes) {
  if (table.empty()) return -1;
  std::size_t slot = HomeOf(hashes.a, table.size());
  for (std::size_t steps = 0; steps < table.size(); ++steps) {
    const RPQHashEntry& e = table[slot];
    if (Holds(e, hashes)) return static_cast<std::int32_t>(slot);
    if (e.nextSlot < 0 || static_cast<std::size_t>(e.nextSlot) >= table.size()) return -1;
    slot = static_cast<std::size_t>(e.nextSlot);
  }
  return -1;
}

std::uint32_t FirstFreeSlot(std::span<const RPQHashEntry> table, std::uint32_t from) {
  while (from < table.size() && !table[from].IsFree()) ++from;
  return from;
}

SlotClaim ClaimHashSlot(std::span<RPQHashEntry> table, std::uint32_t& firstFree, const NameHashes& hashes) {
  if (table.empty()) return {RPQ_NO_ROOM, 0};
  const std::uint32_t home = HomeOf(hashes.a, table.size());
  RPQHashEntry& head = table[home];

  if (head.IsFree()) {
    head.hashA = hashes.a;
    head.hashB = hashes.b;
    head.hashC = hashes.c;
    AdvanceCursor(table, firstFree, home);
    return {RPQ_OK, home};
  }
  // A taken home slot: the name may already be in its chain. (A member is always in the chain
  // of its own home slot, so the walk sees every copy that a scan of the table would.)
  if (FindSlot(table, hashes) >= 0) return {RPQ_NAME_TAKEN, 0};
  firstFree = FirstFreeSlot(table, firstFree);
  if (firstFree >= table.size()) return {RPQ_NO_ROOM, 0};
  const std::uint32_t freeSlot = firstFree;
  RPQHashEntry& freeEntry = table[freeSlot];

  const std::uint32_t headHome = HomeOf(head.hashA, table.size());
  if (headHome != home) {
    // The home slot holds another chain's entry: move it out, keeping its link onward.
    freeEntry = head;
    std::uint32_t slot = headHome;
    for (std::size_t steps = 0; steps < table.size(); ++steps) {
      std::int32_t next = table[slot].nextSlot;
      if (next == static_cast<std::int32_t>(home) || next < 0 || static_cast<std::size_t>(next) >= table.size()) break;
      slot = static_cast<std::uint32_t>(next);
    }
    table[slot].nextSlot = static_cast<std::int32_t>(freeSlot);
    head.hashA = hashes.a;
    head.hashB = hashes.b;
    head.hashC = hashes.c;
    head.nextSlot = -1;
    AdvanceCursor(table, firstFree, home);
    return {RPQ_OK, home};
  }

  freeEntry.hashA = hashes.a;
  freeEntry.hashB = hashes.b;
  freeEntry.hashC = hashes.c;
  std::uint32_t last = home;
  for (std::size_t steps = 0; steps < table.size(); ++steps) {
    std::int32_t next = table[last].nextSlot;
    if (next < 0 || static_cast<std::size_t>(next) >= table.size()) break;
    last = static_cast<std::uint32_t>(next);
  }
  table[last].nextSlot = static_cast<std::int32_t>(freeSlot);
  AdvanceCursor(table, firstFree, freeSlot);
  return {RPQ_OK, freeSlot};
}

}  // namespace pellorin
