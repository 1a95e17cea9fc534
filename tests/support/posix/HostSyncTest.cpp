// The syncs of the Linux host reach the system. A power cut of the fault injection believes a
// host's syncs, so it cannot see one that does nothing; here the system's fdatasync and fsync
// are taken over for this program, and each sync must be the system's sync of the right file
// or folder, a batch of copies each copy's before the sync of their folder.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/TempDir.h"
#include "platform/CopyBatch.h"
#include "platform/CopyFile.h"
#include "platform/FolderSync.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"

namespace {

// One sync that reached the system: of a file's data (fdatasync) or whole (fsync), by its
// device and inode.
struct Synced {
  bool data;
  dev_t device;
  ino_t inode;
  auto operator<=>(const Synced&) const = default;
};

std::mutex syncsLock;
std::vector<Synced> syncs;

int Record(int fd, bool data, long call) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    const std::lock_guard<std::mutex> one(syncsLock);
    syncs.push_back({data, st.st_dev, st.st_ino});
  }
  return static_cast<int>(::syscall(call, fd));
}

}  // namespace

extern "C" int fdatasync(int fd) { return Record(fd, true, SYS_fdatasync); }
extern "C" int fsync(int fd) { return Record(fd, false, SYS_fsync); }

namespace pellorin {
namespace {

Synced Of(const std::string& path, bool data) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {data, st.st_dev, st.st_ino};
}

TEST(HostSync, EachSyncIsTheSystemsSyncOfItsFileOrFolderAndACopysComesBeforeItsFolders) {
  test::TempDir dir;
  const std::string folder = dir / "to/";
  test::MakeDirs(folder);
  for (const char* name : {"a", "b", "c"}) test::WriteFile(dir / name, std::string(3000, *name));

  // What a case does, and the syncs it must make: one group after the other, each group's in
  // any order.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<std::vector<std::set<Synced>>()> expected;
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
       [&] { return std::vector<std::set<Synced>>{{Of(folder + "new.bin", true)}}; }},
      {"a folder's sync", [&] { EXPECT_TRUE(SyncFolderOf(folder + "new.bin")); },
       [&] { return std::vector<std::set<Synced>>{{Of(folder, false)}}; }},
      {"one copy", [&] { EXPECT_TRUE(CopyFileA(dir / "a", folder + "one", false)); },
       [&] { return std::vector<std::set<Synced>>{{Of(folder + "one", true)}}; }},
      {"a batch of copies",
       [&] {
         CopyBatch batch;
         int copied = 0;
         for (const char* name : {"a", "b", "c"})
           batch.Copy(dir / name, folder + name, false, [&](bool ok, bool) { copied += ok ? 1 : 0; });
         batch.Commit();
         EXPECT_EQ(copied, 3);
       },
       [&] {
         return std::vector<std::set<Synced>>{{Of(folder + "a", true), Of(folder + "b", true), Of(folder + "c", true)},
                                              {Of(folder, false)}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    syncs.clear();
    c.act();
    std::vector<std::set<Synced>> made;
    std::size_t at = 0;
    for (const std::set<Synced>& group : c.expected()) {
      const std::size_t end = std::min(syncs.size(), at + group.size());
      made.emplace_back(syncs.begin() + static_cast<std::ptrdiff_t>(at),
                        syncs.begin() + static_cast<std::ptrdiff_t>(end));
      at = end;
    }
    EXPECT_EQ(made, c.expected());
    EXPECT_EQ(at, syncs.size()) << "syncs beyond those asked for";
  }
}

}  // namespace
}  // namespace pellorin
