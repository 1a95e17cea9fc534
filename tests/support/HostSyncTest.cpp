// The host's syncs reach the system: each sync of a file or a folder is the system's sync of
// that file or folder, and a batch of copies syncs each copy before the folder they go to.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/SystemSyncs.h"
#include "common/TempDir.h"
#include "platform/CopyBatch.h"
#include "platform/CopyFile.h"
#include "platform/FolderSync.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"

namespace pellorin {
namespace {

using test::SyncedIdentity;

TEST(HostSync, EachSyncIsTheSystemsSyncOfItsFileOrFolderAndACopysComesBeforeItsFolders) {
  test::TempDir dir;
  const std::string folder = dir / "to/";
  test::MakeDirs(folder);
  for (const char* name : {"a", "b", "c"}) test::WriteFile(dir / name, std::string(3000, *name));

  // What a case does, and the files and folders it must sync: one group after the other, each
  // group's in any order.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::vector<std::string>> synced;
  };
  const Case cases[] = {
      {"a file's sync",
       [&] {
         const FileHandle file = FileCreateNew(folder + "new.bin");
         ASSERT_NE(file, INVALID_HANDLE_VALUE);
         EXPECT_EQ(FileWriteCount(file, "data", 4), 4u);
         EXPECT_TRUE(FileSync(file));
         FileCloseHandle(file);
       },
       {{folder + "new.bin"}}},
      {"a folder's sync", [&] { EXPECT_TRUE(SyncFolderOf(folder + "new.bin")); }, {{folder}}},
      {"one copy", [&] { EXPECT_TRUE(CopyFileA(dir / "a", folder + "one", false)); }, {{folder + "one"}}},
      {"a batch of copies",
       [&] {
         CopyBatch batch;
         int copied = 0;
         for (const char* name : {"a", "b", "c"})
           batch.Copy(dir / name, folder + name, false, [&](bool ok, bool, CopyRefusal) { copied += ok ? 1 : 0; });
         batch.Commit();
         EXPECT_EQ(copied, 3);
       },
       {{folder + "a", folder + "b", folder + "c"}, {folder}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TakeSystemSyncs();
    c.act();
    std::vector<std::uint64_t> made = test::TakeSystemSyncs();
    std::size_t at = 0;
    for (const std::vector<std::string>& group : c.synced) {
      std::vector<std::uint64_t> expected;
      for (const std::string& path : group) expected.push_back(SyncedIdentity(path));
      const std::size_t end = std::min(made.size(), at + group.size());
      std::vector<std::uint64_t> seen(made.begin() + static_cast<std::ptrdiff_t>(at),
                                      made.begin() + static_cast<std::ptrdiff_t>(end));
      std::sort(expected.begin(), expected.end());
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, expected) << "group " << &group - c.synced.data();
      at = end;
    }
    EXPECT_EQ(at, made.size()) << "syncs beyond those asked for";
  }
}

}  // namespace
}  // namespace pellorin
