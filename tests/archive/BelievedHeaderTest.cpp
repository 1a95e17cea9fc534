// ReadBelievedHeader: the header of an archive that Open refuses, given only when nothing may
// be changing it.
#include "archive/BelievedHeader.h"

#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"

namespace pellorin {
namespace {

using namespace test;

// Between taking its hold and making its journal, an update has changed nothing yet that a
// journal would show; its hold alone says that the header may be about to change.
TEST(BelievedHeader, IsNotGivenWhileAnUpdateHoldsTheArchive) {
  TempDir dir;
  ArchivePlan plan;
  plan.versionMajor = 1;
  plan.versionMinor = 4;
  const std::string path = BuildFile(dir, plan);

  const FileHandle updater = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(updater, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(FileTakeHold(updater, Hold::Updating));
  EXPECT_FALSE(ReadBelievedHeader(path));
  ASSERT_TRUE(FileReleaseHold(updater));

  const std::optional<RPQHeader> header = ReadBelievedHeader(path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->versionMajor, 1u);
  EXPECT_EQ(header->versionMinor, 4u);
  FileCloseHandle(updater);
}

}  // namespace
}  // namespace pellorin
