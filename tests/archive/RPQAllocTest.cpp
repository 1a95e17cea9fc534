// Claiming hash slots for new members: the chain example in a table of 8 (AllocHashSlot
// itself, since "(listfile)" would need slot 1) and the same shape through UpdateFile in a
// table of 16; refusals of a full ring and a full table.
#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"
#include "ExpectedArchive.h"
#include "archive/RPQVerify.h"
#include "common/RPQTestAccess.h"

namespace pellorin {
namespace {

using namespace test;

// X and Y of home slot 3, Z of home slot 0, W of home slot 3 (in a table of size).
struct ChainNames {
  explicit ChainNames(std::uint32_t size)
      : x(NameWithHome(3, size, "x")),
        y(NameWithHome(3, size, "y")),
        z(NameWithHome(0, size, "z")),
        w(NameWithHome(3, size, "w")) {}
  std::string x, y, z, w;
};

TEST(AllocHashSlot, ChainExampleInATableOfEight) {
  const ChainNames n(8);
  ArchivePlan plan;
  plan.hashTableSize = 8;
  plan.listFile = false;
  plan.members = {Member(n.x, B("X")), Member(n.y, B("Y"))};
  TempDir dir;
  RPQ rpq;
  ASSERT_EQ(rpq.Open(BuildFile(dir, plan)), RPQ_OK);
  // X at slot 3 with nextSlot 0, Y at slot 0 with nextSlot -1, slot 1 the first free slot.
  ASSERT_EQ(rpq.HashTable()[3].nextSlot, 0);
  ASSERT_EQ(rpq.FindHashEntry(n.y), &rpq.HashTable()[0]);
  const RPQHashEntry yEntry = rpq.HashTable()[0];

  RPQHashEntry* entry = nullptr;
  std::uint32_t slot = 99;
  ASSERT_EQ(RPQTestAccess::AllocHashSlot(rpq, n.z, entry, slot), RPQ_OK);
  EXPECT_EQ(slot, 0u);
  EXPECT_EQ(entry, &rpq.HashTable()[0]);
  entry->blockIndex = 2;                  // what AddFile does next
  EXPECT_EQ(rpq.HashTable()[1], yEntry);  // Y moved to the first free slot, link kept
  EXPECT_EQ(rpq.HashTable()[3].nextSlot, 1);
  EXPECT_EQ(rpq.HashTable()[0].nextSlot, -1);
  EXPECT_EQ(rpq.HashTable()[0].hashB, rpq.HashName(n.z, 1));
  EXPECT_EQ(rpq.FindBlock(n.y)->hashSlot, 0u);  // Y's block keeps the slot it was added at

  ASSERT_EQ(RPQTestAccess::AllocHashSlot(rpq, n.w, entry, slot), RPQ_OK);
  EXPECT_EQ(slot, 2u);
  entry->blockIndex = 3;
  EXPECT_EQ(rpq.HashTable()[1].nextSlot, 2);
  EXPECT_EQ(rpq.HashTable()[2].nextSlot, -1);
  for (const std::string* name : {&n.x, &n.y, &n.z, &n.w}) EXPECT_NE(rpq.FindHashEntry(*name), nullptr) << *name;

  // A name already there is refused, from its home slot or further down its chain.
  const std::vector<RPQHashEntry> before(rpq.HashTable().begin(), rpq.HashTable().end());
  EXPECT_EQ(RPQTestAccess::AllocHashSlot(rpq, n.x, entry, slot), RPQ_NAME_TAKEN);
  EXPECT_EQ(RPQTestAccess::AllocHashSlot(rpq, n.w, entry, slot), RPQ_NAME_TAKEN);
  EXPECT_EQ(entry, nullptr);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rpq.HashTable().begin()));
}

TEST(UpdateFile, ChainExampleInATableOfSixteen) {
  const ChainNames n(16);
  ASSERT_EQ(HomeSlot("(listfile)", 16), 9u);
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.members = {Member(n.x, B("X")), Member(n.y, B("Y"))};
  const ArchiveImage image = Build(plan);
  TempDir dir;
  const std::string path = dir / "chain.rpq";
  ASSERT_TRUE(image.WriteFile(path));

  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ASSERT_GT(rpq.BeginUpdate(), 0);
  const Bytes z = Compressed(B("zzzz")), w = B("wwwwwwww");
  EXPECT_EQ(rpq.UpdateFile(n.z, z.data(), static_cast<std::uint32_t>(z.size()), 4, 1, 1, 0), RPQ_OK);
  EXPECT_EQ(rpq.UpdateFile(n.w, w.data(), 8, 8, 0, 1, 0), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  rpq.Close();

  // Slots: 3 X -> 1 Y -> 2 W; 0 Z; 9 the list file. Ring: X 0, Y 1, list 2, Z 3, W 4.
  ExpectedArchive expected(image);
  const std::uint32_t zIndex = expected.Add(z, 4, 1, 1, 0, 0);
  const std::uint32_t wIndex = expected.Add(w, 8, 0, 1, 0, 2);
  expected.hash[1] = EntryFor(n.y, 1, 2);
  expected.hash[0] = EntryFor(n.z, zIndex);
  expected.hash[2] = EntryFor(n.w, wIndex);
  expected.hash[3].nextSlot = 1;
  const Bytes file = ReadFile(path);
  std::string text = ListTextOf(plan.members);
  text.back() = '\r';
  EXPECT_EQ(file, expected.Committed(text + n.z + "\r" + n.w + '\0'));
  EXPECT_TRUE(CheckArchive(file, ArchiveUse::Updating).empty());
  EXPECT_EQ(expected.ring[1].hashSlot, 0u);  // Y still records slot 0
}

TEST(UpdateFile, FullRingChangesNothing) {
  TempDir dir;
  // A ring of 8 with 7 entries in use: another entry would fill it.
  ArchivePlan plan;
  plan.hashTableSize = 8;
  for (int i = 0; i < 6; ++i) plan.members.push_back(Member("r" + std::to_string(i), B("r")));
  const std::string path = BuildFile(dir, plan);
  const Bytes before = PastPreamble(ReadFile(path));
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ASSERT_GT(rpq.BeginUpdate(), 0);
  const std::vector<RPQHashEntry> table(rpq.HashTable().begin(), rpq.HashTable().end());
  const std::string text = RPQTestAccess::ListText(rpq);
  const RPQHeader header = *rpq.Header();
  for (const char* name : {"new.one", "another"})
    EXPECT_EQ(rpq.UpdateFile(name, reinterpret_cast<const std::uint8_t*>("data"), 4, 4, 0, 1, 1), RPQ_NO_ROOM);
  EXPECT_EQ(PastPreamble(ReadFile(path)), before);
  EXPECT_TRUE(std::equal(table.begin(), table.end(), rpq.HashTable().begin()));
  EXPECT_EQ(RPQTestAccess::ListText(rpq), text);
  EXPECT_EQ(*rpq.Header(), header);
}

TEST(AllocHashSlot, FullTableChangesNothing) {
  // Every slot taken while the ring has room: only hash entries that share a block entry do
  // that (an archive that cannot be updated, but can be read).
  ArchivePlan plan;
  plan.hashTableSize = 8;
  plan.members = {Member("a", B("a")), Member("b", B("b"))};
  ArchiveImage image = Build(plan);
  for (std::uint32_t s = 0; s < 8; ++s)
    if (image.hashTable[s].IsFree()) image.hashTable[s] = {s + 8 * 1000, s, s, 0, -1};
  TempDir dir;
  ASSERT_TRUE(image.WriteFile(dir / "full.rpq"));
  RPQ rpq;
  ASSERT_EQ(rpq.Open(dir / "full.rpq"), RPQ_OK);
  EXPECT_EQ(rpq.BeginUpdate(), RPQ_NOT_UPDATABLE);
  const std::vector<RPQHashEntry> table(rpq.HashTable().begin(), rpq.HashTable().end());
  RPQHashEntry* entry = nullptr;
  std::uint32_t slot = 0;
  EXPECT_EQ(RPQTestAccess::AllocHashSlot(rpq, "new.one", entry, slot), RPQ_NO_ROOM);
  EXPECT_EQ(entry, nullptr);
  EXPECT_TRUE(std::equal(table.begin(), table.end(), rpq.HashTable().begin()));
}

}  // namespace
}  // namespace pellorin
