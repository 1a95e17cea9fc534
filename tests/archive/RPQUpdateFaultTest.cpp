// Updates that must not go ahead: refusals change nothing, whether the list file, the
// call order, the name or the size is the reason.
#include <gtest/gtest.h>

#include <fstream>

#include "ArchiveTestUtil.h"
#include "UpdateFaultPlan.h"
#include "archive/RPQVerify.h"
#include "common/RPQTestAccess.h"

namespace pellorin {
namespace {

using namespace test;

// Each case must open normally and then be refused by BeginUpdate with its own code, after which
// offers and Commit answer RPQ_NO_UPDATE and the file keeps every byte.
TEST(UpdateRefusal, ListFilesThatCannotCarryAnUpdate) {
  struct Case {
    const char* what;
    // Edits the built image, for states Build would not produce from a plan; left empty where the
    // plan alone makes the case.
    std::function<void(ArchiveImage&)> damage;
    std::int32_t expected;
  };
  // Changes the plan before Build, so tables and offsets agree with the change, unlike damage,
  // which runs on the finished image.
  auto plan = [](std::function<void(ArchivePlan&)> change) {
    ArchivePlan p = Plan();
    change(p);
    return Build(p);
  };
  const std::uint32_t list = 2;  // ring index of the list file
  const std::vector<std::pair<Case, ArchiveImage>> cases = {
      {{"no list file", {}, RPQ_NO_UPDATE}, plan([](ArchivePlan& p) { p.listFile = false; })},
      {{"fileSize 0", {}, RPQ_NOT_UPDATABLE}, plan([](ArchivePlan& p) { p.listText = std::string(); })},
      {{"stored, sizes differ", [&](ArchiveImage& i) { i.blockRing[list].fileSize -= 1; }, RPQ_NOT_UPDATABLE},
       plan([](ArchivePlan& p) { p.listFileCompressed = false; })},
      {{"stream shorter than fileSize", [&](ArchiveImage& i) { i.blockRing[list].fileSize += 1; }, RPQ_READ_FAILED},
       Build(Plan())},
      {{"stream longer than fileSize", [&](ArchiveImage& i) { i.blockRing[list].fileSize -= 1; }, RPQ_READ_FAILED},
       Build(Plan())},
      {{"member data behind the list file",
        [&](ArchiveImage& i) {
          // The offset is taken before the insert, so it names the first of the four new bytes,
          // just past the list file's data. Both table offsets then move up by 4, since the data
          // in front of them has grown by that much.
          i.blockRing[0].fileOffset = static_cast<std::uint32_t>(i.dataStart + i.data.size());
          i.data.insert(i.data.end(), 4, 'a');
          i.header.blockTableOffset += 4;
          i.header.hashTableOffset += 4;
        },
        RPQ_NOT_UPDATABLE},
       Build(Plan())},
      // Replacing "a.txt" would change the list file's block entry.
      {{"a member sharing the list file's block",
        [](ArchiveImage& i) {
          // Entries of ring index 0 are pointed at index 2, so two names lead to the list file's
          // block.
          for (RPQHashEntry& e : i.hashTable)
            if (e.blockIndex == 0) e.blockIndex = 2;
        },
        RPQ_NOT_UPDATABLE},
       Build(Plan())},
      // Replacing it in place would write into the header, and Commit the header over it.
      {{"member data in the archive head", [](ArchiveImage& i) { i.blockRing[0].fileOffset = 44; }, RPQ_NOT_UPDATABLE},
       Build(Plan())},
  };
  TempDir dir;
  // The pair is copied out of the const vector, so damage works on an image of its own.
  for (auto [c, image] : cases) {
    SCOPED_TRACE(c.what);
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (c.damage) c.damage(image);
    const std::string path = dir / "refused.rpq";
    ASSERT_TRUE(image.WriteFile(path));
    const Bytes before = ReadFile(path);
    RPQ rpq;
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    EXPECT_EQ(rpq.BeginUpdate(), c.expected);
    EXPECT_FALSE(rpq.Updating());
    EXPECT_EQ(Offer(rpq, "new.txt", B("new")), RPQ_NO_UPDATE);
    EXPECT_EQ(Offer(rpq, "a.txt", B("newer"), 9, 9), RPQ_NO_UPDATE);
    EXPECT_EQ(rpq.Commit(), RPQ_NO_UPDATE);
    // The whole file is compared, preamble included, so a refused BeginUpdate may not leave even a
    // mark behind.
    EXPECT_EQ(ReadFile(path), before);
  }
}

// Walks one object through its states: not open, open without an update, updating, then opened on
// another archive.
TEST(UpdateRefusal, OutOfOrderCalls) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  RPQ rpq;
  EXPECT_EQ(rpq.BeginUpdate(), RPQ_NOT_OPEN);
  EXPECT_EQ(Offer(rpq, "x", B("x")), RPQ_NO_UPDATE);
  EXPECT_EQ(rpq.Commit(), RPQ_NO_UPDATE);
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_EQ(Offer(rpq, "x", B("x")), RPQ_NO_UPDATE);  // no BeginUpdate
  ASSERT_GT(rpq.BeginUpdate(), 0);
  EXPECT_EQ(rpq.BeginUpdate(), RPQ_UPDATE_OPEN);  // would reload the list from moved data
  // The refused second BeginUpdate leaves the first update running, so this offer is still taken.
  ASSERT_EQ(Offer(rpq, "x", B("x")), RPQ_OK);
  // Closing abandons the update: another archive opened on the object is not touched by it.
  const std::string other = BuildFile(dir, Plan(), "other.rpq");
  const Bytes otherBefore = ReadFile(other);
  // Open is called with the update neither committed nor closed; Updating must be false
  // afterwards, and the offer to x must not reach the new archive.
  ASSERT_EQ(rpq.Open(other), RPQ_OK);
  EXPECT_FALSE(rpq.Updating());
  EXPECT_EQ(Offer(rpq, "y", B("y")), RPQ_NO_UPDATE);
  EXPECT_EQ(rpq.Commit(), RPQ_NO_UPDATE);
  EXPECT_EQ(ReadFile(other), otherBefore);
}

TEST(UpdateRefusal, NamesTheArchiveCannotTake) {
  TempDir dir;
  const std::string path = BuildFile(dir, Plan());
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ASSERT_GT(rpq.BeginUpdate(), 0);
  // Read after BeginUpdate, so whatever that call itself wrote does not count as a change made by
  // the refused offers.
  const Bytes before = ReadFile(path);
  const std::string text = RPQTestAccess::ListText(rpq);
  const RPQHeader header = *rpq.Header();
  // 260 characters is the first length refused; the 259 offered below is accepted. The list file's
  // name is refused in either letter case.
  for (const std::string& name : {std::string(260, 'n'), std::string("(listfile)"), std::string("(LISTFILE)")})
    EXPECT_EQ(Offer(rpq, name, B("data"), 9, 9), RPQ_NAME_REFUSED) << name.size();
  // A null pointer with a size of 10 is refused as a failed read, and the checks below cover it
  // along with the refused names.
  EXPECT_EQ(rpq.UpdateFile("new", nullptr, 10, 10, 0, 1, 0), RPQ_READ_FAILED);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(RPQTestAccess::ListText(rpq), text);
  EXPECT_EQ(*rpq.Header(), header);
  // The refusals above do not end the update: it still takes a member and commits.
  EXPECT_EQ(Offer(rpq, std::string(259, 'n'), B("data")), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  rpq.Close();  // kept unstamped
  EXPECT_TRUE(CheckArchiveFile(path, ArchiveUse::Updating).empty());
}

TEST(UpdateLimit, DataThatWouldReachTwoGiBIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  ArchivePlan plan = Plan();
  // 0x7FFFE000 + 8192 is exactly 0x80000000, so 8192 bytes more cannot fit even before the data
  // already there is counted, while 2000 bytes and the tables can.
  plan.dataStart = 0x7FFFE000;  // 8 KiB below 2 GiB
  const ArchiveImage image = Build(plan);
  const std::string path = dir / "huge.rpq";
  ASSERT_TRUE(image.WriteFile(path));
  // Reads the header and everything from dataStart to the end of the file, skipping the gap of
  // nearly 2 GiB between them. The result's length follows the file's, so growth shows up as a
  // difference too.
  auto tail = [&] {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The header and the data, not the preamble, which the update marks for its time.
    Bytes bytes(40 + static_cast<std::size_t>(size - plan.dataStart));
    in.seekg(8);
    in.read(reinterpret_cast<char*>(bytes.data()), 40);
    in.seekg(plan.dataStart);
    in.read(reinterpret_cast<char*>(bytes.data()) + 40, size - plan.dataStart);
    return bytes;
  };
  const Bytes before = tail();
  RPQ rpq;
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  ASSERT_GT(rpq.BeginUpdate(), 0);
  const RPQHeader header = *rpq.Header();
  EXPECT_EQ(Offer(rpq, "too.big", Bytes(8192, 1)), RPQ_TOO_LARGE);
  EXPECT_EQ(Offer(rpq, "b.bin", Bytes(8192, 1), 5, 5), RPQ_TOO_LARGE);  // replacement too
  EXPECT_EQ(tail(), before);
  EXPECT_EQ(*rpq.Header(), header);
  // Neither refusal used up any room or stopped the update.
  EXPECT_EQ(Offer(rpq, "fits", Bytes(2000, 1)), RPQ_OK);
  ASSERT_EQ(rpq.Commit(), RPQ_OK);
  ASSERT_EQ(rpq.SetVersion(2, 0), RPQ_OK);
  rpq.Close();
  // Opened again so that the member and the header are read back from the file, not from what the
  // update held in memory.
  ASSERT_EQ(rpq.Open(path), RPQ_OK);
  Bytes out(2000);
  EXPECT_EQ(rpq.ReadFile("fits", out.data()), 2000);
  // The size in the header must stay below 2 GiB as well, with the tables behind the data counted
  // in.
  EXPECT_LT(rpq.Header()->archiveSize, 0x80000000u);
}

}  // namespace
}  // namespace pellorin
