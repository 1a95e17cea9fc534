// UpdateFile, Commit, WriteBlockTable and SetVersion on sound archives: what is written where,
// checked on whole files.
#include <gtest/gtest.h>

#include <cctype>

#include "ArchiveTestUtil.h"
#include "ExpectedArchive.h"
#include "archive/RPQVerify.h"
#include "common/RPQTestAccess.h"

namespace pellorin {
namespace {

using namespace test;

// Checks updates by offering members to a small archive built from a plan and comparing the
// resulting file, block entries and list text with values worked out separately. The fixture's
// Open builds the archive, keeps its original bytes and begins the update, so a test goes straight
// on to its offers. Tests that finish an update call Commit, then in some cases SetVersion, before
// they look at the file. Closing without Commit drops the update, which lets a test start over at
// the same path.
std::int32_t Offer(RPQ& rpq, std::string_view name, const Bytes& stored, std::uint32_t fileSize, std::uint32_t flags,
                   std::uint32_t major, std::uint32_t minor) {
  return rpq.UpdateFile(name, stored.data(), static_cast<std::uint32_t>(stored.size()), fileSize, flags, major, minor);
}

// Sizes the buffer by what ReadFile delivers: the unpacked size for a compressed member, the
// stored size for another. A name not found gives empty bytes, which a test expecting an empty
// member could not tell from success.
Bytes ReadMember(RPQ& rpq, std::string_view name) {
  const RPQBlockEntry* block = rpq.FindBlock(name);
  if (block == nullptr) return {};
  Bytes out(block->IsCompressed() ? block->fileSize : block->storedSize);
  EXPECT_EQ(rpq.ReadFile(name, out.data()), static_cast<std::int32_t>(out.size())) << name;
  return out;
}

// Tests call Open themselves, since some need a plan of their own. A failed ASSERT in Open leaves
// only Open, not the test that called it. Calling it again writes a fresh archive over the old
// one, so rpq has to be closed first.
class RPQUpdate : public ::testing::Test {
protected:
  // member.dat at (3, 9), stored compressed, between two others; list file last.
  void Open(ArchivePlan plan = DefaultPlan()) {
    image = Build(plan);
    path = dir / "u.rpq";
    ASSERT_TRUE(image.WriteFile(path));
    original = ReadFile(path);
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    ASSERT_GT(rpq.BeginUpdate(), 0);
  }
  static ArchivePlan DefaultPlan() {
    ArchivePlan plan;
    plan.hashTableSize = 16;
    plan.versionMajor = 3;
    plan.versionMinor = 9;
    // The order matters: tests address member.dat as ring entry 1 and last.txt as entry 2.
    plan.members = {Member("first.txt", B("first")), Member("member.dat", Pattern(400, 7), true, 3, 9),
                    Member("last.txt", B("last"))};
    return plan;
  }

  TempDir dir;
  ArchiveImage image;
  std::string path;
  Bytes original;
  // Declared last and so destroyed first, while dir and the archive in it still exist.
  RPQ rpq;
};

// The two numbers count as a pair, major first: 4.0 beats 3.9 although its minor is smaller, and
// 2.99 loses although its minor is larger. An equal pair does not replace.
TEST_F(RPQUpdate, OnlyANewerVersionPairReplaces) {
  struct Case {
    std::uint32_t major, minor;
    bool replaces;
  };
  const Bytes data = Compressed(Pattern(300, 8));
  for (const Case& c : {Case{3, 9, false}, Case{4, 0, true}, Case{3, 10, true}, Case{2, 99, false}, Case{3, 8, false}}) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    Open();
    // An offer that is not newer is still answered with RPQ_OK; only the file and the block tell
    // whether it was taken.
    EXPECT_EQ(Offer(rpq, "Member.DAT", data, 300, 1, c.major, c.minor), RPQ_OK);
    // BeginUpdate has already put its mark over the archive's first bytes, so only what lies past
    // the preamble can be compared with the original.
    EXPECT_EQ(PastPreamble(ReadFile(path)) != PastPreamble(original), c.replaces);
    const RPQBlockEntry* block = rpq.FindBlock("member.dat");
    EXPECT_EQ(block->versionMajor, c.replaces ? c.major : 3u);
    EXPECT_EQ(block->versionMinor, c.replaces ? c.minor : 9u);
    EXPECT_EQ(ReadMember(rpq, "member.dat"), c.replaces ? Pattern(300, 8) : Pattern(400, 7));
    // Without a Commit this rolls the replacement back and frees the path for the next case's
    // Open.
    rpq.Close();
  }
}

// The cases run one after another on the same archive, each measured against what the last one
// left. From S stored bytes the sizes go S, S + 1, S - 49: the second moves the member to where
// the list file began, and the third stays at that new place.
TEST_F(RPQUpdate, ReplacementsGoInPlaceUnlessLarger) {
  Open();
  const RPQBlockEntry old = *rpq.FindBlock("member.dat");
  const RPQBlockEntry oldList = *rpq.FindBlock("(listfile)");
  struct Case {
    const char* what;
    std::int64_t delta;  // stored size against the old one
    bool appended;
  };
  // Starts just above the member's 3.9 and rises with each case, because an offer that is not
  // newer would be ignored.
  std::uint32_t minor = 10;
  std::uint32_t listOffset = oldList.fileOffset;
  for (const Case& c : {Case{"equal", 0, false}, Case{"one byte larger", 1, true}, Case{"smaller", -50, false}}) {
    SCOPED_TRACE(c.what);
    const RPQBlockEntry before = *rpq.FindBlock("member.dat");
    const Bytes data(static_cast<std::size_t>(before.storedSize + c.delta), static_cast<std::uint8_t>(minor));
    const Bytes fileBefore = ReadFile(path);
    ASSERT_EQ(Offer(rpq, "member.dat", data, 1234, 0, 3, minor), RPQ_OK);
    const RPQBlockEntry after = *rpq.FindBlock("member.dat");
    EXPECT_EQ(after.fileOffset, c.appended ? listOffset : before.fileOffset);
    EXPECT_EQ(after.storedSize, data.size());
    EXPECT_EQ(after.fileSize, 1234u);
    EXPECT_EQ(after.flags, 1u);
    EXPECT_EQ(after.hashSlot, old.hashSlot);
    // An appended member takes the list file's place, so the list file's offset moves behind it by
    // the size of the data. This shows in the block at once, while the list itself is not written
    // before Commit.
    if (c.appended) listOffset += static_cast<std::uint32_t>(data.size());
    EXPECT_EQ(rpq.FindBlock("(listfile)")->fileOffset, listOffset);

    // Exactly the data's bytes changed, at its place; a shorter one leaves the old tail.
    Bytes expected = fileBefore;
    // Data appended near the end may reach past the old file; in every other case the length must
    // not change.
    if (expected.size() < after.fileOffset + data.size()) expected.resize(after.fileOffset + data.size());
    std::copy(data.begin(), data.end(), expected.begin() + after.fileOffset);
    EXPECT_EQ(ReadFile(path), expected);
    ++minor;
  }
  EXPECT_GT(old.storedSize, 0u);
}

TEST_F(RPQUpdate, ReplacedMemberIsMarkedCompressedAddedOneKeepsItsFlags) {
  Open();
  // Packed, because the replaced member gets flag 1 even though the offer says 0, and reading it
  // back unpacks it.
  const Bytes packed = Compressed(B("new first"));
  ASSERT_EQ(Offer(rpq, "first.txt", packed, 9, 0, 1, 0), RPQ_OK);
  EXPECT_EQ(rpq.FindBlock("first.txt")->flags, 1u);
  ASSERT_EQ(Offer(rpq, "flagged.bin", B("raw"), 3, 0x80000006u, 1, 0), RPQ_OK);
  EXPECT_EQ(rpq.FindBlock("flagged.bin")->flags, 0x80000006u);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  EXPECT_EQ(ReadMember(rpq, "first.txt"), B("new first"));
  EXPECT_EQ(ReadMember(rpq, "FLAGGED.BIN"), B("raw"));
}

// Each addition turns the text's closing NUL into '\r' and puts the lowered name and a new NUL
// behind it. A text of the NUL alone therefore gains a leading '\r'.
TEST_F(RPQUpdate, AddingAppendsTheLoweredNameToTheListText) {
  struct Case {
    std::string text;
    std::string name;
    std::string lowered;
    std::string expected;
  };
  using namespace std::string_literals;
  // The s suffix keeps the NULs inside the literals; a plain literal would end at the first one
  // when made into a string.
  const Case cases[] = {
      {"a\rb\0"s, "C", "c", "a\rb\rc\0"s},
      {"\0"s, "Data\\New.TXT", "data\\new.txt", "\rdata\\new.txt\0"s},
      {"a.txt\0"s, "b.dat", "b.dat", "a.txt\rb.dat\0"s},
      {"x\0"s, "\xC4\xE3\x41", "\xC4\xE3\x61", "x\r\xC4\xE3\x61\0"s},  // double-byte text: only A-Z bytes change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchivePlan plan = DefaultPlan();
    plan.listText = c.text;
    Open(plan);
    ASSERT_EQ(Offer(rpq, c.name, B("payload"), 7, 0, 1, 0), RPQ_OK);
    // The text in memory grows with the offer itself, before Commit writes it.
    EXPECT_EQ(RPQTestAccess::ListText(rpq), c.expected);
    EXPECT_EQ(rpq.FindBlock("(listfile)")->fileSize, c.expected.size());
    EXPECT_NE(rpq.FindBlock(c.name), nullptr);
    ASSERT_EQ(rpq.Commit(), RPQ_OK);
    rpq.Close();
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    EXPECT_EQ(ReadMember(rpq, "(listfile)"), B(c.expected));
    EXPECT_EQ(ReadMember(rpq, c.lowered), B("payload"));
    // Both spellings must lead to the same entry, not merely to equal ones.
    EXPECT_EQ(rpq.FindBlock(c.lowered), rpq.FindBlock(c.name));
    rpq.Close();
  }
}

TEST_F(RPQUpdate, ListCapacityStartsAtTheNeedPlus1024AndThenDoubles) {
  ArchivePlan plan = DefaultPlan();
  // The 65 additions, three members and list file need 69 ring entries, more than the default
  // plan's table of 16 can hold.
  plan.hashTableSize = 128;
  plan.listText = std::string(99, 'l') + '\0';
  Open(plan);
  // 99 letters and the NUL make 100 bytes, and 100 + 1024 = 1124.
  EXPECT_EQ(RPQTestAccess::ListCapacity(rpq), 1124u);
  const std::uint8_t* buffer = RPQTestAccess::ListBuffer(rpq);
  // 63 names of 15 bytes and one of 14 bring the text to 1123 bytes: no new buffer.
  for (int i = 0; i < 64; ++i) {
    char name[32];
    // A name costs its length plus one byte for the separator, so 100 + 63 * 16 + 15 = 1123, one
    // byte below the capacity. The next name, "z", needs two more and so overflows it by one.
    std::snprintf(name, sizeof name, i < 63 ? "f%010d.dat" : "g%09d.dat", i);
    ASSERT_EQ(Offer(rpq, name, {}, 0, 0, 1, 0), RPQ_OK) << name;
  }
  EXPECT_EQ(rpq.FindBlock("(listfile)")->fileSize, 1123u);
  EXPECT_EQ(RPQTestAccess::ListCapacity(rpq), 1124u);
  // The same address shows that the additions did not move the text to another buffer.
  EXPECT_EQ(RPQTestAccess::ListBuffer(rpq), buffer);
  const std::string before = RPQTestAccess::ListText(rpq);
  // Needing 1125 bytes: twice the old capacity (more than 1125 + 1024), the old text kept.
  ASSERT_EQ(Offer(rpq, "z", {}, 0, 0, 1, 0), RPQ_OK);
  EXPECT_EQ(RPQTestAccess::ListCapacity(rpq), 2248u);
  std::string expected = before;
  expected.back() = '\r';
  EXPECT_EQ(RPQTestAccess::ListText(rpq), expected + "z" + '\0');
}

TEST_F(RPQUpdate, AddsAndReplacementsCommitToTheExpectedFile) {
  Open();
  // A new name whose home slot is free, offered in upper case.
  std::uint32_t slot = 0;
  while (!image.hashTable[slot].IsFree()) ++slot;
  const std::string name = NameWithHome(slot, 16, "new\\member");
  std::string upper = name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const Bytes newMember = Compressed(Pattern(900, 9));
  // Has to pack to more bytes than member.dat already occupies, or the replacement would stay in
  // place and the expected layout below would be wrong.
  const Bytes larger = Compressed(Pattern(2000, 10));
  const Bytes smaller = B("la");
  ASSERT_EQ(Offer(rpq, upper, newMember, 900, 1, 4, 1), RPQ_OK);
  ASSERT_EQ(Offer(rpq, "member.dat", larger, 2000, 1, 4, 1), RPQ_OK);
  ASSERT_EQ(Offer(rpq, "LAST.TXT", smaller, 2, 0, 4, 1), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  ASSERT_EQ(rpq.SetVersion(4, 1), RPQ_OK);
  rpq.Close();

  // Starts from the archive as built and repeats the three offers by hand, in the same order,
  // since each appended member decides where the next one and the list file go.
  ExpectedArchive expected(image);
  const std::uint32_t index = expected.Add(newMember, 900, 1, 4, 1, slot);
  expected.hash[slot] = EntryFor(name, index);
  RPQBlockEntry& member = expected.ring[1];
  // The larger data takes the list file's place and the list file moves behind it. The hash slot
  // stays, as the name has not changed.
  member = {expected.List().fileOffset, static_cast<std::uint32_t>(larger.size()), 2000, 1, member.hashSlot, 4, 1};
  expected.Put(member.fileOffset, larger);
  expected.List().fileOffset += member.storedSize;
  // A replaced member is marked compressed whatever flags come with the data.
  RPQBlockEntry& last = expected.ring[2];
  last = {last.fileOffset, 2, 2, 1, last.hashSlot, 4, 1};
  expected.Put(last.fileOffset, smaller);
  std::string text = ListTextOf(DefaultPlan().members);
  text.back() = '\r';
  expected.header.versionMajor = 4;
  expected.header.versionMinor = 1;
  const Bytes file = ReadFile(path);
  // Compares the whole file, so a stray write anywhere fails the test, not only one in the members
  // touched.
  EXPECT_EQ(file, expected.Committed(text + name + '\0'));
  EXPECT_TRUE(CheckArchive(file, ArchiveUse::Updating).empty());
  EXPECT_GE(HeaderOf(file).archiveSize, original.size());
}

// The list text compressed ahead is used only when it is the text Commit writes: whatever
// the offers foretold, the file is byte for byte the one Commit alone makes, and offers that
// foretell the additions (in any case, a new name offered twice, replacements between them)
// foresee the very text.
TEST_F(RPQUpdate, ForeseenListTextIsUsedOnlyWhenRight) {
  const Bytes first = Compressed(Pattern(300, 3)), second = Compressed(Pattern(500, 4)),
              third = Compressed(Pattern(200, 5));
  struct Case {
    std::vector<std::string_view> names;  // offered at (4, 1)
    bool foreseen;
  };
  // A forecast is right when its new names, lowered and each counted once, come in the order they
  // are later added. Names already in the archive and the list file's own add nothing. One name
  // missing, one too many or two swapped make it wrong.
  const Case cases[] = {
      {{"added\\one.dat", "member.dat", "Added\\Two.dat"}, true},
      {{"ADDED\\ONE.DAT", "member.dat", "added\\one.dat", "added\\two.dat", "(listfile)"}, true},
      {{"added\\one.dat"}, false},
      {{"added\\one.dat", "added\\two.dat", "never.dat"}, false},
      {{"added\\two.dat", "added\\one.dat"}, false},
      {{}, false},
  };
  const auto commit = [&](const Case* c) {  // null: ForeseeList not called
    Open();
    if (c != nullptr) {
      std::vector<RPQ::Offer> offers;
      for (const std::string_view name : c->names) offers.push_back({name, 300, 4, 1});
      rpq.ForeseeList(offers);
    }
    // EXPECT and not ASSERT in this lambda: ASSERT returns without a value, which a lambda that
    // returns the file's bytes cannot do.
    EXPECT_EQ(Offer(rpq, "added\\one.dat", first, 300, 1, 4, 1), RPQ_OK);
    EXPECT_EQ(Offer(rpq, "member.dat", third, 200, 1, 4, 1), RPQ_OK);
    EXPECT_EQ(Offer(rpq, "Added\\Two.dat", second, 500, 1, 4, 1), RPQ_OK);
    if (c != nullptr) {
      // Compared after the last addition and before Commit, when the list text has its final form.
      EXPECT_EQ(RPQTestAccess::ForeseenListText(rpq) == RPQTestAccess::ListText(rpq), c->foreseen);
    }
    EXPECT_EQ(rpq.Commit(), RPQ_OK);
    EXPECT_EQ(rpq.SetVersion(4, 1), RPQ_OK);
    rpq.Close();
    return ReadFile(path);
  };
  // The reference file, made with no forecast at all; each case makes the same three offers and
  // must give the same bytes.
  const Bytes alone = commit(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    EXPECT_TRUE(commit(&c) == alone);
  }
  std::string text = ListTextOf(DefaultPlan().members);
  text.back() = '\r';
  // Opens what the last case left, which stands for all of them once they have proved equal to the
  // reference.
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_EQ(ReadMember(rpq, "(listfile)"), B(text + "added\\one.dat\radded\\two.dat" + std::string(1, '\0')));
}

TEST_F(RPQUpdate, InPlaceOnlyCommitRewritesListAndTablesWhereTheyWere) {
  Open();
  // Ten bytes shorter than the old data, so the replacement goes in place and the list file does
  // not move. The content is never unpacked here; only its bytes are compared.
  const Bytes same(rpq.FindBlock("member.dat")->storedSize - 10, 0x42);
  ASSERT_EQ(Offer(rpq, "member.dat", same, 77, 1, 3, 10), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  rpq.Close();
  ExpectedArchive expected(image);
  RPQBlockEntry& member = expected.ring[1];
  member.storedSize = static_cast<std::uint32_t>(same.size());
  member.fileSize = 77;
  member.versionMinor = 10;
  expected.Put(member.fileOffset, same);
  const Bytes file = ReadFile(path);
  EXPECT_EQ(file, expected.Committed(ListTextOf(DefaultPlan().members)));
  // The list text did not change, so everything sits where it was and the length holds.
  EXPECT_EQ(HeaderOf(file).blockTableOffset, image.header.blockTableOffset);
  EXPECT_EQ(HeaderOf(file).archiveSize, original.size());
  EXPECT_EQ(file.size(), original.size());
}

TEST_F(RPQUpdate, RingWrapsWhenNextReachesTheEnd) {
  ArchivePlan plan;
  plan.hashTableSize = 8;
  plan.blockRingStart = 6;  // the list file alone, at ring index 6: next is 7
  Open(plan);
  // The table has 8 entries, so the next index after 7 is 0: "seven" takes index 7 and leaves next
  // at 0, "zero" takes index 0 and leaves it at 1.
  ASSERT_EQ(rpq.Header()->blockRingNext, 7u);
  ASSERT_EQ(Offer(rpq, "seven", B("7"), 1, 0, 1, 0), RPQ_OK);
  EXPECT_EQ(rpq.Header()->blockRingNext, 0u);
  EXPECT_EQ(rpq.FindHashEntry("seven")->blockIndex, 7);
  ASSERT_EQ(Offer(rpq, "zero", B("0"), 1, 0, 1, 0), RPQ_OK);
  EXPECT_EQ(rpq.FindHashEntry("zero")->blockIndex, 0);
  EXPECT_EQ(rpq.Header()->blockRingNext, 1u);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  const Bytes file = ReadFile(path);
  EXPECT_EQ(HeaderOf(file).blockCount, 3u);
  // The file holds the blocks from the ring's start onwards, so ring entries 6, 7 and 0 become
  // stored entries 0, 1 and 2.
  EXPECT_EQ(StoredBlockOf(file, 0), rpq.BlockRing()[6]);
  EXPECT_EQ(StoredBlockOf(file, 1), rpq.BlockRing()[7]);
  EXPECT_EQ(StoredBlockOf(file, 2), rpq.BlockRing()[0]);
  rpq.Close();
  // Opening again must undo that order: the hash entries name ring indices, not positions in the
  // stored table.
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_EQ(ReadMember(rpq, "seven"), B("7"));
  EXPECT_EQ(ReadMember(rpq, "zero"), B("0"));
}

TEST_F(RPQUpdate, WriteBlockTableCountsFromTheRingIndices) {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.blockRingStart = 10;
  for (int i = 0; i < 8; ++i) plan.members.push_back(Member("b" + std::to_string(i), B("b")));
  Open(plan);  // ring 10..15 and 0..2 in use, next 3
  // A reference into the open object, so the values set below are the ones WriteBlockTable works
  // with.
  RPQHeader& header = RPQTestAccess::Header(rpq);
  ASSERT_EQ(header.blockRingNext, 3u);
  header.blockCount = 0;  // recomputed, not taken from the running count
  header.blockTableOffset = 4096;
  ASSERT_EQ(RPQTestAccess::WriteBlockTable(rpq), RPQ_OK);
  // From start 10 to next 3 in a ring of 16: (3 - 10) mod 16 = 9 blocks, the eight members and the
  // list file.
  EXPECT_EQ(header.blockCount, 9u);
  const Bytes file = ReadFile(path);
  // The size comes out so only while 4096 lies beyond the archive's own data; a larger plan would
  // need a larger offset.
  ASSERT_EQ(file.size(), 4096u + 9 * kBlockEntrySize);
  for (std::uint32_t i = 0; i < 9; ++i) {
    const std::uint32_t ring = (10 + i) % 16;
    EXPECT_EQ(DecodeBlockEntry(
                  std::span<const std::uint8_t>(file).subspan(4096 + i * kBlockEntrySize).first<kBlockEntrySize>()),
              rpq.BlockRing()[ring])
        << ring;
  }

  // Equal indices mean an empty ring, not a full one, which is why an update must leave one entry
  // free. With no blocks nothing is written: a write at 100000 would have made the file longer.
  header.blockRingStart = header.blockRingNext = 0;
  header.blockTableOffset = 100000;
  ASSERT_EQ(RPQTestAccess::WriteBlockTable(rpq), RPQ_OK);
  EXPECT_EQ(header.blockCount, 0u);
  EXPECT_EQ(ReadFile(path), file);
  rpq.Close();
}

TEST_F(RPQUpdate, SetVersionStampsOnlyTheHeaderVersions) {
  Open();
  // Open has begun an update, and a stamp is refused until that update is committed or closed.
  EXPECT_EQ(rpq.SetVersion(5, 6), RPQ_UPDATE_OPEN);  // an update that did not commit
  EXPECT_EQ(PastPreamble(ReadFile(path)), PastPreamble(original));
  rpq.Close();
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ASSERT_EQ(rpq.SetVersion(5, 6), RPQ_OK);
  Bytes expected = original;
  PutU32(expected, 12, 5);
  PutU32(expected, 16, 6);
  // The whole file this time: the stamp puts the archive's mark up and takes it down again, so its
  // first bytes must be back as they were.
  EXPECT_EQ(ReadFile(path), expected);
  std::uint32_t major = 0, minor = 0;
  rpq.GetVersion(major, minor);
  EXPECT_EQ(major, 5u);
  EXPECT_EQ(minor, 6u);
  rpq.Close();
  EXPECT_EQ(rpq.SetVersion(7, 7), RPQ_NOT_OPEN);
  EXPECT_EQ(ReadFile(path), expected);
}

// The second round offers the same versions, so nothing counts as newer and no name is added, not
// even "B.NEW" in another case. Commit still runs, and must leave the list file, the tables and
// the length as the first round left them.
TEST_F(RPQUpdate, OfferingTheSameMembersAgainChangesNothing) {
  Open();
  const Bytes a = Compressed(Pattern(500, 11)), b = B("bee");
  ASSERT_EQ(Offer(rpq, "a.new", a, 500, 1, 4, 0), RPQ_OK);
  ASSERT_EQ(Offer(rpq, "member.dat", a, 500, 1, 4, 0), RPQ_OK);
  ASSERT_EQ(Offer(rpq, "b.new", b, 3, 0, 4, 0), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  ASSERT_EQ(rpq.SetVersion(4, 0), RPQ_OK);
  rpq.Close();
  const Bytes once = ReadFile(path);

  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ASSERT_GT(rpq.BeginUpdate(), 0);
  EXPECT_EQ(Offer(rpq, "a.new", a, 500, 1, 4, 0), RPQ_OK);
  EXPECT_EQ(Offer(rpq, "member.dat", a, 500, 1, 4, 0), RPQ_OK);
  EXPECT_EQ(Offer(rpq, "B.NEW", b, 3, 0, 4, 0), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  ASSERT_EQ(rpq.SetVersion(4, 0), RPQ_OK);
  rpq.Close();
  EXPECT_EQ(ReadFile(path), once);
}

}  // namespace
}  // namespace pellorin
