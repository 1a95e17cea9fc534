// The room for new members that a whole set of offers needs, asked before any update: the
// block ring keeps one entry free, names that hash alike are one member, and names the
// archive holds or refuses take no room.
#include <gtest/gtest.h>

#include <vector>

#include "ArchiveTestUtil.h"
#include "archive/RPQ.h"

namespace pellorin {
namespace {

using namespace test;

TEST(CheckRoom, CountsTheNewMembersAgainstTheRingThatNeverFills) {
  // A ring of 8 with the list file and two members: four more fit, not five.
  TempDir dir;
  ArchivePlan plan;
  plan.hashTableSize = 8;
  plan.members = {Member("old.a", B("a")), Member("old.b", B("b"))};
  const std::string path = BuildFile(dir, plan);
  const std::string tooLong(300, 'x');
  struct Case {
    const char* what;
    std::vector<std::string_view> names;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"nothing offered", {}, RPQ_OK},
      {"exactly the room left", {"n1", "n2", "n3", "n4"}, RPQ_OK},
      {"one more than the room", {"n1", "n2", "n3", "n4", "n5"}, RPQ_NO_ROOM},
      {"a name offered thrice, in two letter cases, is one member", {"n1", "N1", "n2", "n3", "n4", "n1"}, RPQ_OK},
      {"held names take no room", {"OLD.A", "old.b", "n1", "n2", "n3", "n4"}, RPQ_OK},
      {"refused names take no room", {"(LISTFILE)", tooLong, "n1", "n2", "n3", "n4"}, RPQ_OK},
  };
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RPQ::Offer> offers;
    for (std::string_view name : c.names) offers.push_back({name, 1, 1, 1});
    EXPECT_EQ(rpq.CheckRoom(offers), c.expected);
  }
}

TEST(CheckRoom, RefusesAHeldNameWithoutABlockAndAClosedArchive) {
  TempDir dir;
  ArchivePlan plan;
  plan.hashTableSize = 16;
  ArchiveImage image = Build(plan);
  // A free slot that still carries the hashes of "ghost": the name is known but leads nowhere.
  const NameHashes ghost = HashNameAll(Crypt(), "ghost");
  RPQHashEntry& home = image.hashTable[HomeSlot("ghost", 16)];
  ASSERT_TRUE(home.IsFree());
  home.hashA = ghost.a;
  home.hashB = ghost.b;
  home.hashC = ghost.c;
  const std::string path = dir / "ghost.rpq";
  ASSERT_TRUE(image.WriteFile(path));

  RPQ rpq;
  const RPQ::Offer offers[] = {{"new", 1, 1, 1}, {"GHOST", 1, 1, 1}};
  EXPECT_EQ(rpq.CheckRoom(offers), RPQ_NOT_OPEN);
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_EQ(rpq.CheckRoom(offers), RPQ_NO_BLOCK);
}

}  // namespace
}  // namespace pellorin
