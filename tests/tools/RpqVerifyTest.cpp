// rpq verify on sound archives and on archives with one invariant (or one member's data)
// broken each; info refuses a damaged archive naming the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"

namespace pellorin::test {
namespace {

// Two members, each 500 bytes of one repeated letter, stored compressed as blocks 0 and 1 in a
// table of 16 slots. The cases in kDamages count on these numbers, so a change here must be
// carried into their edits and the text they expect.
ArchivePlan SoundPlan() {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  for (const char* name : {"a.txt", "b.txt"}) {
    ArchiveMember member;
    member.name = name;
    member.content = Text(std::string(500, name[0]));
    member.compressed = true;
    plan.members.push_back(member);
  }
  return plan;
}

// field is a view into file, not a copy, so encoding the changed header writes it back in place
// and leaves the other bytes alone. The file must be at least kHeaderOffset + kHeaderSize bytes
// long.
void EditHeader(Bytes& file, const std::function<void(RPQHeader&)>& edit) {
  const auto field = std::span(file).subspan<kHeaderOffset, kHeaderSize>();
  RPQHeader header = DecodeHeader(field);
  edit(header);
  EncodeHeader(header, field);
}

// Scans the slots in order and gives the first that holds blockIndex, or the table's size if none
// does. The callers index the table with the result directly, so the block they ask for must be
// there.
std::size_t SlotOfBlock(const ArchiveImage& image, std::int32_t blockIndex) {
  for (std::size_t slot = 0; slot < image.hashTable.size(); ++slot)
    if (image.hashTable[slot].blockIndex == blockIndex) return slot;
  return image.hashTable.size();
}

// A free slot is one whose blockIndex is -1.
std::size_t FirstFreeSlot(const ArchiveImage& image) { return SlotOfBlock(image, -1); }

// The three edits run in the order plan, image, bytes: before the archive is built, on its tables,
// and on the finished file. Each does nothing by default, so a case sets only the one it needs.
// Designated initialisers must follow the order of the fields, so moving a field here breaks the
// cases below.
struct Damage {
  const char* what;
  std::function<void(ArchivePlan&)> plan = [](ArchivePlan&) {};
  std::function<void(ArchiveImage&)> image = [](ArchiveImage&) {};
  std::function<void(Bytes&)> bytes = [](Bytes&) {};
  const char* named;  // what verify must say
};

// 24 is 16 + 8, so not a power of two. With 16 slots the highest blockCount is 15, and 16 is the
// first refused. One byte less of storedSize cuts the stream of block 1 before its end, while
// fileSize 505 leaves the stream of block 0 whole and fails only against the 500 bytes it yields.
const Damage kDamages[] = {
    {.what = "bad magic", .bytes = [](Bytes& f) { f[3] = 0; }, .named = "not an archive"},
    {.what = "table size not a power of two",
     .bytes = [](Bytes& f) { EditHeader(f, [](RPQHeader& h) { h.hashTableSize = 24; }); },
     .named = "1: hashTableSize 24 is not a power of two"},
    {.what = "ring full",
     .bytes = [](Bytes& f) { EditHeader(f, [](RPQHeader& h) { h.blockCount = 16; }); },
     .named = "2: blockCount 16 is above hashTableSize - 1"},
    {.what = "ring next off by one",
     .bytes = [](Bytes& f) { EditHeader(f, [](RPQHeader& h) { h.blockRingNext += 1; }); },
     .named = "3: blockRingNext"},
    {.what = "hash entry pointing at an unused block",
     .image = [](ArchiveImage& i) { i.hashTable[SlotOfBlock(i, 0)].blockIndex = 9; },
     .named = "holds blockIndex 9, not a block entry in use"},
    {.what = "free slot with a link",
     .image = [](ArchiveImage& i) { i.hashTable[FirstFreeSlot(i)].nextSlot = 0; },
     .named = "has nextSlot 0"},
    {.what = "member data past the end",
     .image = [](ArchiveImage& i) { i.blockRing[0].fileOffset = 1000000; },
     .named = "6: the data of block 0"},
    {.what = "no list file", .plan = [](ArchivePlan& p) { p.listFile = false; }, .named = "7: the archive has no list file"},
    {.what = "compressed data cut short",
     .image = [](ArchiveImage& i) { i.blockRing[1].storedSize -= 1; },
     .named = "the data of block 1 is not one LZO1X stream"},
    {.what = "plain size larger than the data",
     .plan = [](ArchivePlan& p) { p.members[0].fileSize = 505; },
     .named = "the data of block 0 decompresses to 500 bytes, not its fileSize 505"},
    {.what = "list text without its NUL",
     .plan = [](ArchivePlan& p) { p.listText = std::string("a.txt\rb.txt"); },
     .named = "does not end in its NUL"},
};

// Shows that the plan which the other tests damage has nothing wrong by itself, so a problem named
// there comes from the damage.
TEST(RpqVerify, SoundArchiveIsSound) {
  TempDir dir;
  const std::string path = dir / "sound.rpq";
  ASSERT_TRUE(BuildArchive(SoundPlan())->WriteFile(path));
  const RpqResult verified = RunRpq({"verify", path});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  EXPECT_EQ(verified.out, "\"" + Shown(path) + "\": sound\n");
}

// verify runs twice on the same damaged file. The plain run must name the problem on stdout and
// the archive on stderr; the JSON run need only call it unsound and list at least one problem.
TEST(RpqVerify, EachBrokenInvariantIsNamed) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    TempDir dir;
    ArchivePlan plan = SoundPlan();
    damage.plan(plan);
    std::optional<ArchiveImage> image = BuildArchive(plan);
    ASSERT_TRUE(image);
    damage.image(*image);
    Bytes file = image->Bytes();
    damage.bytes(file);
    const std::string path = dir / "damaged.rpq";
    WriteFile(path, file);

    const RpqResult verified = RunRpq({"verify", path});
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_NE(verified.out.find(damage.named), std::string::npos) << verified.out;
    EXPECT_NE(verified.err.find(Shown(path)), std::string::npos) << verified.err;

    const RpqResult json = RunRpq({"verify", "--json", path});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.out.find("\"sound\":false,\"problems\":[\""), std::string::npos) << json.out;
  }
}

// Exit code 1 sets a bad archive apart from a usage error, which gives 2. stderr is compared
// whole, so the three commands must word the refusal alike.
TEST(RpqVerify, ReadingCommandsRefuseADamagedArchiveNamingTheProblem) {
  TempDir dir;
  Bytes file = BuildArchive(SoundPlan())->Bytes();
  EditHeader(file, [](RPQHeader& h) { h.hashTableSize = 24; });
  const std::string path = dir / "damaged.rpq";
  WriteFile(path, file);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", path}, {"list", path}, {"extract", path, "-C", dir / "out"}}) {
    SCOPED_TRACE(args.front());
    const RpqResult result = RunRpq(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "rpq: \"" + Shown(path) + "\": not a sound archive: 1: hashTableSize 24 is not a power of two\n");
  }
  const RpqResult missing = RunRpq({"verify", dir / "missing.rpq"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("missing.rpq\": cannot open the archive: No such file or directory"), std::string::npos)
      << missing.err;
}

// An update cut short leaves a journal: verify rolls the archive back first, as the patch
// application would, and checks what the game then reads.
TEST(RpqVerify, AnUpdateCutShortIsRolledBackBeforeTheCheck) {
  TempDir dir;
  const std::string path = dir / "cut.rpq";
  ASSERT_TRUE(BuildArchive(SoundPlan())->WriteFile(path));
  const Bytes before = ReadFile(path);
  Bytes cutArchive, cutJournal;
  {
    RPQ archive;
    ASSERT_EQ(archive.Open(path), RPQ_OK);
    ASSERT_GT(archive.BeginUpdate(), 0);
    const Bytes data(3000, 'n');
    ASSERT_EQ(archive.UpdateFile("new.bin", data.data(), 3000, 3000, 0, 1, 1), RPQ_OK);
    // Both copies are taken after UpdateFile and before any Commit: what a process killed at this
    // point would leave on disk.
    cutArchive = ReadFile(path);
    cutJournal = ReadFile(path + ".journal");
  }
  // Written once archive is destroyed, over whatever its closing left, so the journal belongs to
  // no update still open when verify runs.
  WriteFile(path, cutArchive);
  WriteFile(path + ".journal", cutJournal);

  const RpqResult verified = RunRpq({"verify", path});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  // A sound result alone would not prove the rollback, so the journal must be gone and the archive
  // equal, byte for byte, to the one read before the update.
  EXPECT_FALSE(FileExists(path + ".journal"));
  EXPECT_EQ(ReadFile(path), before);
}

// Refused as the patch application refuses it, also to root.
TEST(RpqVerify, ReadingCommandsNameAReadOnlyArchive) {
  TempDir dir;
  const std::string path = dir / "locked.rpq";
  ASSERT_TRUE(BuildArchive(SoundPlan())->WriteFile(path));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const RpqResult result = RunRpq({"info", path});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "rpq: \"" + Shown(path) +
                            "\": cannot open the archive for reading and writing, as the archive library does: "
                            "the file is read-only\n");
}

// The journal of an update still under way (here: held by this process) is not taken for
// the leftover of one cut short; the reading commands say so and leave it alone.
TEST(RpqVerify, AnUpdateUnderWayElsewhereIsLeftAloneAndNamed) {
  TempDir dir;
  const std::string path = dir / "busy.rpq";
  ASSERT_TRUE(BuildArchive(SoundPlan())->WriteFile(path));
  // Lives until the end of the test, so its update is still open while rpq runs in another
  // process.
  RPQ updating;
  ASSERT_EQ(updating.Open(path), RPQ_OK);
  ASSERT_GT(updating.BeginUpdate(), 0);
  const Bytes data(3000, 'n');
  ASSERT_EQ(updating.UpdateFile("new.bin", data.data(), 3000, 3000, 0, 1, 1), RPQ_OK);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"verify", path}, {"info", path}}) {
    SCOPED_TRACE(args.front());
    const RpqResult result = RunRpq(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "rpq: \"" + Shown(path) + "\": the update journal \"" + Shown(path) +
                              ".journal\" cannot be applied; another program may be updating the archive\n");
  }
  // The refused commands must not have disturbed the update: it still commits, and verify then
  // finds the archive sound.
  ASSERT_EQ(updating.Commit(), RPQ_OK);
  ASSERT_EQ(updating.SetVersion(1, 1), RPQ_OK);
  EXPECT_EQ(RunRpq({"verify", path}).exitCode, 0);
}

}  // namespace
}  // namespace pellorin::test
