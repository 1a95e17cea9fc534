// Lookups and ReadFile on an open archive.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveTestUtil.h"
#include "archive/RPQ.h"

namespace pellorin {
namespace {

using namespace test;

// Read fills its buffer with this value, so a stray write shows up as a changed byte.
constexpr std::uint8_t kCanary = 0xC5;

// Each test gets its own archive, already open, whose members differ in how their claimed fileSize
// fits what their data yields. Members are destroyed in reverse order, so rpq goes before dir,
// which holds its file.
class RPQRead : public ::testing::Test {
protected:
  void SetUp() override {
    ArchivePlan plan;
    plan.hashTableSize = 64;
    ArchiveMember shortStream = Member("short.bin", Pattern(100, 3), true);
    shortStream.fileSize = 150;  // the stream yields only 100 bytes
    ArchiveMember longStream = Member("long.bin", Pattern(100, 4), true);
    longStream.fileSize = 60;  // the stream would yield 100 bytes
    ArchiveMember plainOdd = Member("plain.odd", B("12345"));
    plainOdd.fileSize = 999;  // ignored for a member stored as it is
    plan.members = {Member("plain.txt", B("plain")),
                    Member("Packed.Dat", Pattern(70000, 5), true),
                    plainOdd,
                    shortStream,
                    longStream,
                    Member("broken.bin", Pattern(2000, 6), true),
                    Member(std::string(259, 'L'), B("long name"))};
    image = Build(plan);
    // Damage the stream of broken.bin in its middle.
    const RPQBlockEntry& broken = image.blockRing[5];
    // Index 5 is broken.bin's place in plan.members, so reordering that list would damage another
    // member. fileOffset counts from the start of the archive but image.data begins at dataStart,
    // hence the subtraction. XOR with a nonzero value is sure to change each byte.
    for (std::uint32_t i = 0; i < 8; ++i)
      image.data[broken.fileOffset - image.dataStart + broken.storedSize / 2 + i] ^= 0xA5;
    path = dir / "read.rpq";
    ASSERT_TRUE(image.WriteFile(path));
    // Open succeeds despite the damaged stream, which is reported only when that member is read.
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
  }

  // Reads name into a buffer of capacity bytes followed by canaries.
  std::int32_t Read(std::string_view name, std::size_t capacity, Bytes& out) {
    // ReadFile is not told the buffer's size, so capacity must cover what the member may write.
    // The 64 extra bytes catch an overrun.
    out.assign(capacity + 64, kCanary);
    std::int32_t result = rpq.ReadFile(name, out.data());
    for (std::size_t i = capacity; i < out.size(); ++i)
      EXPECT_EQ(out[i], kCanary) << name << " wrote past " << capacity;
    // Dropping the canaries lets callers compare out directly with the expected bytes.
    out.resize(capacity);
    return result;
  }

  TempDir dir;
  ArchiveImage image;
  std::string path;
  RPQ rpq;
};

TEST_F(RPQRead, CompressedMemberGivesItsFileSize) {
  Bytes out;
  EXPECT_EQ(Read("packed.dat", 70000, out), 70000);
  EXPECT_EQ(out, Pattern(70000, 5));
}

TEST_F(RPQRead, StoredMemberGivesItsStoredSizeWhateverFileSizeSays) {
  Bytes out;
  // The claimed 999 bytes play no part: both the result and the room needed are the 5 bytes
  // stored.
  EXPECT_EQ(Read("plain.odd", 5, out), 5);
  EXPECT_EQ(out, B("12345"));
  EXPECT_EQ(Read("plain.txt", 5, out), 5);
  EXPECT_EQ(out, B("plain"));
}

TEST_F(RPQRead, LookupsIgnoreLetterCaseAndStopAtNul) {
  using namespace std::string_view_literals;
  RPQHashEntry* entry = rpq.FindHashEntry("packed.dat");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(rpq.FindHashEntry("PACKED.DAT"), entry);
  EXPECT_EQ(rpq.FindHashEntry("Packed.Dat\0junk"sv), entry);
  // Packed.Dat is the second member of the plan, so its block is at ring index 1.
  EXPECT_EQ(rpq.FindBlock("pAcKeD.dAt"), &rpq.BlockRing()[1]);
  EXPECT_EQ(entry->hashB, rpq.HashName("PACKED.dat", 1));
  EXPECT_EQ(rpq.HashName("(listfile)", 0), 0x5F3DE859u);
}

TEST_F(RPQRead, NamesUpTo259BytesAreFoundLongerOnesNever) {
  EXPECT_NE(rpq.FindBlock(std::string(259, 'l')), nullptr);
  EXPECT_EQ(rpq.FindBlock(std::string(260, 'l')), nullptr);
  EXPECT_EQ(rpq.FindHashEntry(std::string(1000, 'L')), nullptr);
}

TEST_F(RPQRead, MissingMemberReadsNothing) {
  Bytes out;
  EXPECT_EQ(rpq.FindBlock("nothing.here"), nullptr);
  // With a capacity of 0 the buffer is all canaries, so even one written byte would fail. A
  // missing name gives 0, not RPQ_READ_FAILED.
  EXPECT_EQ(Read("nothing.here", 0, out), 0);
}

TEST_F(RPQRead, StreamsThatDoNotYieldFileSizeAreReported) {
  Bytes out;
  // The buffers are sized by the claimed fileSize, not by the stream. For long.bin the canaries
  // also check that the 40 surplus bytes do not spill past 60.
  EXPECT_EQ(Read("short.bin", 150, out), RPQ_READ_FAILED);
  EXPECT_EQ(Read("long.bin", 60, out), RPQ_READ_FAILED);
  EXPECT_EQ(Read("broken.bin", 2000, out), RPQ_READ_FAILED);
  // The archive stays usable.
  EXPECT_EQ(Read("packed.dat", 70000, out), 70000);
}

TEST_F(RPQRead, DataCutOffAfterOpenIsReported) {
  const RPQBlockEntry* packed = rpq.FindBlock("packed.dat");
  // The cut falls halfway through the stored bytes of packed.dat, so its stream is incomplete,
  // while the long-named member, last in the plan, can no longer be read either.
  std::filesystem::resize_file(path, packed->fileOffset + packed->storedSize / 2);
  Bytes out;
  EXPECT_EQ(Read("packed.dat", 70000, out), RPQ_READ_FAILED);
  EXPECT_EQ(Read("plain.txt", 5, out), 5);  // lies before the cut
  EXPECT_EQ(Read(std::string(259, 'L'), 9, out), RPQ_READ_FAILED);
}

}  // namespace
}  // namespace pellorin
