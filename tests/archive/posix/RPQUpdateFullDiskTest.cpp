// Writes that the system fails part way, as on a full disk: the archive is rolled back at
// once and nothing reports success afterwards.
#include <gtest/gtest.h>

#include "archive/ArchiveTestUtil.h"
#include "archive/UpdateFaultPlan.h"
#include "common/posix/FileSizeLimit.h"

namespace pellorin {
namespace {

using namespace test;

TEST(UpdateWriteFailure, TheArchiveIsRolledBackAtOnceAndNothingReportsSuccess) {
  TempDir dir;
  struct Case {
    const char* what;
    std::size_t room;  // bytes the file may grow by
  };
  for (const Case& c : {Case{"no room", 0}, Case{"short write", 100}}) {
    SCOPED_TRACE(c.what);
    const std::string path = BuildFile(dir, Plan());
    const Bytes original = ReadFile(path);
    RPQ rpq;
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
    ASSERT_GT(rpq.BeginUpdate(), 0);
    ASSERT_EQ(Offer(rpq, "first.bin", B("before the failure")), RPQ_OK);
    const RPQHeader header = *rpq.Header();
    {
      FileSizeLimit limit(original.size() + c.room);
      // Far larger than the list file and the tables behind it: runs past the limit.
      EXPECT_EQ(Offer(rpq, "big.bin", Pattern(4000, 2)), RPQ_WRITE_FAILED);
      EXPECT_EQ(ReadFile(path), original);
      EXPECT_FALSE(FileExists(path + ".journal"));
      EXPECT_EQ(Offer(rpq, "small.bin", B("s")), RPQ_WRITE_FAILED);
      EXPECT_EQ(Offer(rpq, "a.txt", B("aa"), 5, 5), RPQ_WRITE_FAILED);
    }
    EXPECT_EQ(rpq.Commit(), RPQ_WRITE_FAILED);
    EXPECT_EQ(rpq.SetVersion(9, 9), RPQ_WRITE_FAILED);
    EXPECT_EQ(rpq.BeginUpdate(), RPQ_WRITE_FAILED);
    EXPECT_EQ(ReadFile(path), original);
    // The object describes the file again, as it was before the update.
    EXPECT_NE(*rpq.Header(), header);
    EXPECT_EQ(rpq.FindBlock("first.bin"), nullptr);
    EXPECT_EQ(rpq.Header()->blockCount, HeaderOf(original).blockCount);
    rpq.Close();
    EXPECT_EQ(ReadFile(path), original);
    // Another archive opened on the object starts clean.
    ASSERT_EQ(rpq.Open(BuildFile(dir, Plan(), "sound.rpq")), RPQ_OK);
    EXPECT_GT(rpq.BeginUpdate(), 0);
    EXPECT_EQ(Offer(rpq, "small.bin", B("s")), RPQ_OK);
    EXPECT_EQ(rpq.Commit(), RPQ_OK);
  }
}

}  // namespace
}  // namespace pellorin
