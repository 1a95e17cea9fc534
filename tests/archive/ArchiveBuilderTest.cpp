/*
 * Builds small archives from plans and checks them by reading them back through RPQ, by comparing
 * fields of the image or the file's bytes, and by the archive check, whose empty result means no
 * findings. Build and BuildFile fail the test when the builder refuses a plan, so the refusal
 * cases call BuildArchive directly and look at its error text. Expected offsets, ring indices and
 * slots are worked out by hand from each plan, so they change with the layout rules.
 */
#include "archive/ArchiveBuilder.h"

#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"
#include "archive/RPQ.h"
#include "archive/RPQVerify.h"

namespace pellorin {
namespace {

using namespace test;

// An empty result stands both for a name not found and for a member without bytes;
// ListFileVariants therefore looks up the block first. The buffer has the unpacked size for a
// compressed member and the stored size otherwise, and ReadFile must report exactly that many
// bytes.
Bytes ReadMember(RPQ& rpq, std::string_view name) {
  const RPQBlockEntry* block = rpq.FindBlock(name);
  if (block == nullptr) return {};
  Bytes out(block->IsCompressed() ? block->fileSize : block->storedSize);
  EXPECT_EQ(rpq.ReadFile(name, out.data()), static_cast<std::int32_t>(out.size()));
  return out;
}

TEST(ArchiveBuilder, MembersReadBackThroughOpen) {
  TempDir dir;
  ArchivePlan plan;
  plan.hashTableSize = 32;
  plan.versionMajor = 3;
  plan.versionMinor = 9;
  plan.reserved = 0xCAFEF00D;
  // The lookups below spell these names in other cases and must still find them. The list file
  // holds them in lower case: 14 + 10 + 5 characters, two separators and a closing zero make its
  // 32 bytes.
  plan.members = {Member("Data\\Plain.txt", B("plain bytes"), false, 1, 2),
                  Member("packed.bin", Pattern(5000, 1), true, 1, 3), Member("empty", {}, true)};
  const std::string path = BuildFile(dir, plan);
  EXPECT_TRUE(CheckArchiveFile(path, ArchiveUse::Updating).empty());

  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  std::uint32_t major = 0, minor = 0;
  rpq.GetVersion(major, minor);
  EXPECT_EQ(major, 3u);
  EXPECT_EQ(minor, 9u);
  EXPECT_EQ(rpq.Header()->reserved, 0xCAFEF00Du);
  EXPECT_EQ(ReadMember(rpq, "data\\plain.txt"), B("plain bytes"));
  EXPECT_EQ(ReadMember(rpq, "PACKED.BIN"), Pattern(5000, 1));
  EXPECT_EQ(ReadMember(rpq, "empty"), Bytes{});

  const RPQBlockEntry* packed = rpq.FindBlock("packed.bin");
  EXPECT_EQ(packed->flags, 1u);
  EXPECT_LT(packed->storedSize, 5000u);
  EXPECT_EQ(packed->versionMinor, 3u);
  EXPECT_EQ(rpq.FindBlock("Data\\Plain.txt")->flags, 0u);

  // The list file's text is derived from the names and its data comes last.
  EXPECT_EQ(ReadMember(rpq, "(listfile)"), B(std::string_view("data\\plain.txt\rpacked.bin\rempty\0", 32)));
  const RPQBlockEntry* list = rpq.FindBlock("(listfile)");
  // The ring includes the list file itself, hence less or equal. With its data last, the block
  // table is expected right behind it.
  for (const RPQBlockEntry& b : rpq.BlockRing()) EXPECT_LE(b.fileOffset, list->fileOffset);
  EXPECT_EQ(rpq.Header()->blockTableOffset, list->fileOffset + list->storedSize);
  EXPECT_EQ(rpq.Header()->archiveSize, ReadFile(path).size());
}

TEST(ArchiveBuilder, WrappedRingIsStoredInRingOrder) {
  ArchivePlan plan;
  // The ring starts at 6 of 8 and takes three members and the list file, so the next index is (6 +
  // 4) % 8 = 2.
  plan.hashTableSize = 8;
  plan.blockRingStart = 6;
  plan.members = {Member("one", B("1")), Member("two", B("22")), Member("three", B("333"))};
  const ArchiveImage image = Build(plan);
  EXPECT_EQ(image.header.blockCount, 4u);
  EXPECT_EQ(image.header.blockRingNext, 2u);
  const Bytes file = image.Bytes();
  // Ring indices 6, 7, 0, 1 hold one, two, three and the list file, in this order on disk.
  EXPECT_EQ(StoredBlockOf(file, 0), image.blockRing[6]);
  EXPECT_EQ(StoredBlockOf(file, 1), image.blockRing[7]);
  EXPECT_EQ(StoredBlockOf(file, 2), image.blockRing[0]);
  EXPECT_EQ(StoredBlockOf(file, 3), image.blockRing[1]);
  // The comparisons above would hold for members in another order too; the lengths 1 and 3 tie the
  // first entry to one and the third to three.
  EXPECT_EQ(StoredBlockOf(file, 0).storedSize, 1u);
  EXPECT_EQ(StoredBlockOf(file, 2).storedSize, 3u);
  EXPECT_TRUE(CheckArchive(file, ArchiveUse::Updating).empty());
}

TEST(ArchiveBuilder, MemberOrderDecidesTheChains) {
  const std::string x = NameWithHome(3, 8, "x"), y = NameWithHome(3, 8, "y");
  ArchivePlan plan;
  plan.hashTableSize = 8;
  // A list file would claim a hash slot as well and could disturb the chain under test.
  plan.listFile = false;
  plan.members = {Member(x, B("X")), Member(y, B("Y"))};
  const ArchiveImage image = Build(plan);
  // x takes its home slot 3; y, of the same home, the first free slot from 0, linked behind.
  EXPECT_EQ(image.hashTable[3].hashA, HashName(Crypt(), x, 0));
  EXPECT_EQ(image.hashTable[3].nextSlot, 0);
  EXPECT_EQ(image.hashTable[0].hashA, HashName(Crypt(), y, 0));
  EXPECT_EQ(image.hashTable[0].nextSlot, -1);
  EXPECT_EQ(image.blockRing[1].hashSlot, 0u);
  EXPECT_TRUE(CheckArchive(image.Bytes()).empty());
}

TEST(ArchiveBuilder, ListFileVariants) {
  TempDir dir;
  struct Case {
    // Without a value the text is derived from the member names; a given text is kept as it is,
    // even when it names a member the plan lacks, such as b.
    std::optional<std::string> text;
    bool compressed;
    Bytes expected;
  };
  const Case cases[] = {
      {std::nullopt, false, B(std::string_view("a\0", 2))},
      {std::string("a\rb\0", 4), true, B(std::string_view("a\rb\0", 4))},
      {std::string(), false, Bytes{}},  // fileSize 0: readable, not updatable
  };
  for (const Case& c : cases) {
    ArchivePlan plan;
    plan.members = {Member("a", B("A"))};
    plan.listText = c.text;
    plan.listFileCompressed = c.compressed;
    const std::string path = BuildFile(dir, plan);
    RPQ rpq;
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    const RPQBlockEntry* list = rpq.FindBlock("(listfile)");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->IsCompressed(), c.compressed);
    EXPECT_EQ(list->fileSize, c.expected.size());
    EXPECT_EQ(ReadMember(rpq, "(listfile)"), c.expected);
  }

  ArchivePlan none;
  none.listFile = false;
  none.members = {Member("a", B("A"))};
  const ArchiveImage image = Build(none);
  EXPECT_EQ(image.header.blockCount, 1u);
  EXPECT_FALSE(CheckArchive(image.Bytes(), ArchiveUse::Updating).empty());
  EXPECT_TRUE(CheckArchive(image.Bytes(), ArchiveUse::Reading).empty());
}

TEST(ArchiveBuilder, DataStartLeavesAGapOfZeros) {
  TempDir dir;
  ArchivePlan plan;
  plan.dataStart = 4096;
  plan.members = {Member("a", B("hello"))};
  const ArchiveImage image = Build(plan);
  EXPECT_EQ(image.blockRing[0].fileOffset, 4096u);
  const std::string path = dir / "gap.rpq";
  ASSERT_TRUE(image.WriteFile(path));
  const Bytes file = ReadFile(path);
  EXPECT_EQ(file, image.Bytes());
  EXPECT_EQ(file[100], 0);
  EXPECT_EQ(file[4096], 'h');
}

TEST(ArchiveBuilder, RefusesPlansItCannotBuild) {
  struct Case {
    const char* what;
    ArchivePlan plan;
  };
  auto plan = [](std::uint32_t size, std::vector<ArchiveMember> members) {
    ArchivePlan p;
    p.hashTableSize = size;
    p.members = std::move(members);
    return p;
  };
  ArchivePlan badStart = plan(8, {});
  badStart.blockRingStart = 8;
  // The list file counts as an entry: with three members it would fill the ring of 4, the next
  // index would meet the start, and the count taken from their distance would be 0. Names that
  // differ only in case count as the same, the list file's included.
  std::vector<Case> cases = {
      {"size not a power of two", plan(12, {})},
      {"size zero", plan(0, {})},
      {"ring start outside", badStart},
      {"ring would fill", plan(4, {Member("a", {}), Member("b", {}), Member("c", {})})},
      {"name twice", plan(16, {Member("a", {}), Member("A", {})})},
      {"name too long", plan(16, {Member(std::string(260, 'n'), {})})},
      {"name is the list file", plan(16, {Member("(ListFile)", {})})},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(BuildArchive(c.plan, &error).has_value()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // One character below the refused 260, so the two together fix the limit.
  EXPECT_TRUE(BuildArchive(plan(16, {Member(std::string(259, 'n'), {})})).has_value());
}

}  // namespace
}  // namespace pellorin
