// Creating, cutting, syncing and removing files for a journal.
#include "support/FileLifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/TempDir.h"
#include "platform/FolderSync.h"

namespace pellorin {
namespace {

using test::Bytes;

// A reader holds the archive only while its Open loads the tables: an update that meets such
// a hold waits it out, and is refused only by a hold that lasts (another update's).
TEST(FileLifecycle, AnUpdatingHoldWaitsOutAReadersBriefHoldButNotALongOne) {
  test::TempDir dir;
  const std::string path = dir / "items.rpq";
  test::WriteFile(path, "archive");
  const FileHandle reader = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, 0);
  const FileHandle updater = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, 0);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(updater, INVALID_HANDLE_VALUE);

  ASSERT_TRUE(FileTakeHold(reader, Hold::Reading));
  std::thread loading([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kUpdatingHoldPatienceMs / 10));
    FileReleaseHold(reader);
  });
  EXPECT_FALSE(FileTakeHold(updater, Hold::Updating));  // at once, it is refused
  EXPECT_TRUE(FileTakeUpdatingHold(updater));
  loading.join();
  EXPECT_TRUE(FileReleaseHold(updater));

  ASSERT_TRUE(FileTakeHold(reader, Hold::Updating));
  EXPECT_FALSE(FileTakeUpdatingHold(updater));
  FileCloseHandle(reader);
  FileCloseHandle(updater);
}

TEST(FileLifecycle, CreateNewMakesAFileOnlyWhereThereIsNoneAndHoldsItLocked) {
  test::TempDir dir;
  const std::string path = dir / "new.journal";
  const FileHandle handle = FileCreateNew(path);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(test::FileExists(path));
  EXPECT_EQ(FileCreateNew(path), INVALID_HANDLE_VALUE);  // it exists now
  // Held against every opener of the file access layer, sharing or not.
  EXPECT_EQ(FileOpenRW(path.c_str(), 0x02, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, 0), INVALID_HANDLE_VALUE);

  EXPECT_EQ(FileWriteCount(handle, "0123456789", 10), 10u);
  EXPECT_TRUE(FileSync(handle));
  EXPECT_TRUE(FileTruncate(handle, 4));
  EXPECT_EQ(FileLength(handle), 4u);
  EXPECT_EQ(FileTell(handle), 10u);  // the position stays
  EXPECT_TRUE(FileTruncate(handle, 6));
  EXPECT_EQ(test::ReadFile(path), (Bytes{'0', '1', '2', '3', 0, 0}));
  EXPECT_TRUE(FileSync(handle));
  ASSERT_NE(FileCloseHandle(handle), 0);

  const FileHandle reopened = FileOpenRW(path.c_str(), 0x02, 0);
  EXPECT_NE(reopened, INVALID_HANDLE_VALUE);  // closing let go of it
  FileCloseHandle(reopened);
  EXPECT_TRUE(FileRemove(path));
  EXPECT_TRUE(SyncFolderOf(path));
  EXPECT_FALSE(test::FileExists(path));
  EXPECT_FALSE(FileRemove(path));
}

TEST(FileLifecycle, FailuresAreResults) {
  test::TempDir dir;
  EXPECT_EQ(FileCreateNew(dir / "missing/new.journal"), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FileTruncate(INVALID_HANDLE_VALUE, 0));
  EXPECT_FALSE(FileSync(0));
  EXPECT_FALSE(SyncFolderOf(dir / "missing/new.journal"));
}

}  // namespace
}  // namespace pellorin
