/*
 * Checks lookup and claiming in the hash table, where names that share a home slot are chained
 * through nextSlot. FindSlot is tried on small tables written by hand. ClaimHashSlot runs beside
 * ReferenceClaim on the same random names, and both tables must be equal after each claim, so the
 * cursor may shorten the scan but not change its outcome. The tests fill in the block index
 * themselves after each successful claim.
 */
#include "archive/HashChains.h"

#include <gtest/gtest.h>

#include <random>

#include "ArchiveTestUtil.h"
#include "archive/RPQ.h"

namespace pellorin {
namespace {

using test::Crypt;

RPQHashEntry Taken(std::uint32_t hashA, std::int32_t next = -1) { return {hashA, 1, 2, 0, next}; }

TEST(FindSlot, AFreeHomeSlotEndsTheWalk) {
  std::vector<RPQHashEntry> table(8, kFreeHashEntry);
  table[5] = Taken(3);  // hashes of home 3, but slot 3 is free: not found
  EXPECT_EQ(FindSlot(table, {3, 1, 2}), -1);
  table[3] = Taken(11, 5);  // home 3, chain 3 -> 5
  EXPECT_EQ(FindSlot(table, {3, 1, 2}), 5);
  EXPECT_EQ(FindSlot(table, {11, 1, 2}), 3);
  EXPECT_EQ(FindSlot(table, {11, 1, 9}), -1);
}

TEST(FindSlot, NeverLoops) {
  std::vector<RPQHashEntry> table(4, kFreeHashEntry);
  // Slots 1 and 2 point at each other, and 9 & 3 = 1 sends the lookup into that circle; it has to
  // give up with -1.
  table[1] = Taken(1, 2);
  table[2] = Taken(5, 1);
  EXPECT_EQ(FindSlot(table, {9, 9, 9}), -1);
}

// The plain rule, scanning from slot 0 every time, as the reference for the cursor.
std::int32_t ReferenceClaim(std::vector<RPQHashEntry>& table, const NameHashes& h) {
  const std::uint32_t mask = static_cast<std::uint32_t>(table.size() - 1);
  const std::uint32_t home = h.a & mask;
  RPQHashEntry& head = table[home];
  auto store = [&](RPQHashEntry& e) {
    e.hashA = h.a;
    e.hashB = h.b;
    e.hashC = h.c;
  };
  if (head.IsFree()) {
    store(head);
    return static_cast<std::int32_t>(home);
  }
  if (head.hashA == h.a && head.hashB == h.b && head.hashC == h.c) return RPQ_NAME_TAKEN;
  // An entry away from its home went to the first slot free at the time, and no slot is freed
  // here, so a duplicate turns up before the first free slot. In a full table the scan reaches
  // every slot, so a taken name is reported ahead of no room.
  std::uint32_t i = 0;
  for (; i < table.size(); ++i) {
    if (table[i].hashA == h.a && table[i].hashB == h.b && table[i].hashC == h.c) return RPQ_NAME_TAKEN;
    if (table[i].IsFree()) break;
  }
  if (i == table.size()) return RPQ_NO_ROOM;
  // The occupant belongs to another chain and makes way. Say slot 0 holds an entry of home 5,
  // linked 5 to 0, and slot 1 is free: the entry moves to 1 with its own link, 5 is linked to 1,
  // and the new name starts a chain in 0. The occupant's hash must be read before store overwrites
  // it.
  if ((head.hashA & mask) != home) {
    table[i] = head;
    std::uint32_t s = head.hashA & mask;
    while (table[s].nextSlot != static_cast<std::int32_t>(home) && table[s].nextSlot != -1)
      s = static_cast<std::uint32_t>(table[s].nextSlot);
    table[s].nextSlot = static_cast<std::int32_t>(i);
    store(head);
    head.nextSlot = -1;
    return static_cast<std::int32_t>(home);
  }
  store(table[i]);
  std::uint32_t s = home;
  while (table[s].nextSlot != -1) s = static_cast<std::uint32_t>(table[s].nextSlot);
  table[s].nextSlot = static_cast<std::int32_t>(i);
  return static_cast<std::int32_t>(i);
}

TEST(ClaimHashSlot, GivesTheSlotsOfTheScanFromSlotZero) {
  std::mt19937 random(20261221);
  for (std::uint32_t size : {8u, 64u, 1024u}) {
    std::vector<RPQHashEntry> fast(size, kFreeHashEntry), reference(size, kFreeHashEntry);
    std::uint32_t cursor = 0;
    // Homes crowd into the low quarter so that most claims collide; a few names repeat.
    std::vector<NameHashes> names;
    // Twice as many names as slots fill the table despite the repeats; the last check of the loop
    // needs it full.
    for (std::uint32_t n = 0; n < 2 * size; ++n) {
      if (n > 3 && random() % 8 == 0) {
        names.push_back(names[random() % names.size()]);
        continue;
      }
      const auto low = static_cast<std::uint32_t>(random() % (size / 4 + 1));
      // The low bits are cleared so that low alone decides the home slot.
      const auto high = static_cast<std::uint32_t>(random()) & ~(size - 1);
      names.push_back({low | high, static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random())});
    }
    for (std::size_t n = 0; n < names.size(); ++n) {
      const SlotClaim claim = ClaimHashSlot(fast, cursor, names[n]);
      const std::int32_t expected = ReferenceClaim(reference, names[n]);
      ASSERT_EQ(claim.code == RPQ_OK ? static_cast<std::int32_t>(claim.slot) : claim.code, expected)
          << "size " << size << " claim " << n;
      if (expected >= 0) {
        fast[claim.slot].blockIndex = static_cast<std::int32_t>(n);
        reference[static_cast<std::size_t>(expected)].blockIndex = static_cast<std::int32_t>(n);
      }
      ASSERT_EQ(fast, reference) << "size " << size << " claim " << n;
    }
    EXPECT_EQ(ClaimHashSlot(fast, cursor, {0x12345678, 1, 1}).code, RPQ_NO_ROOM);
  }
}

TEST(ClaimHashSlot, FailedClaimsChangeNothing) {
  std::vector<RPQHashEntry> table(4, kFreeHashEntry);
  std::uint32_t cursor = 0;
  // All four have home 1 and fill the table as one chain: slot 1, then 0, 2 and 3.
  for (std::uint32_t a : {1u, 5u, 9u, 13u}) {
    const SlotClaim claim = ClaimHashSlot(table, cursor, {a, a, a});
    ASSERT_EQ(claim.code, RPQ_OK);
    table[claim.slot].blockIndex = 0;
  }
  const std::vector<RPQHashEntry> full = table;
  EXPECT_EQ(ClaimHashSlot(table, cursor, {5, 5, 5}).code, RPQ_NAME_TAKEN);
  // The second and third hash match a stored name but 17 does not, so this is a new name that
  // finds the table full.
  EXPECT_EQ(ClaimHashSlot(table, cursor, {17, 5, 5}).code, RPQ_NO_ROOM);
  EXPECT_EQ(table, full);
}

}  // namespace
}  // namespace pellorin
