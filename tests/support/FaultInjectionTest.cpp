// The write fault of the file access layer: counting, failing one write or every write from
// one on, ending the process at a write with part of it on the file, and a power cut that
// loses what was not synced.
#include "support/FaultInjection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "common/TempDir.h"
#include "platform/FolderSync.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"

namespace pellorin {
namespace {

using test::Bytes;

class FaultInjection : public ::testing::Test {
protected:
  void SetUp() override {
    path = dir / "file.bin";
    test::WriteFile(path, Bytes{});
    handle = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    DisarmWriteFault();
    FileCloseHandle(handle);
  }
  // Five writes of "abcd"; what each returned.
  std::vector<std::uint32_t> WriteFive() {
    std::vector<std::uint32_t> results;
    for (int i = 0; i < 5; ++i) results.push_back(FileWriteCount(handle, "abcd", 4));
    return results;
  }

  test::TempDir dir;
  std::string path;
  FileHandle handle = 0;
};

TEST_F(FaultInjection, FailsTheWriteItIsArmedForOrEveryOneFromThere) {
  struct Case {
    WriteFault fault;
    std::vector<std::uint32_t> results;
  };
  const Case cases[] = {
      {{WriteFault::Kind::Count}, {4, 4, 4, 4, 4}},
      {{WriteFault::Kind::Fail, 2}, {4, 0, 4, 4, 4}},
      {{WriteFault::Kind::FailOnward, 4}, {4, 4, 4, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault.kind));
    ASSERT_NE(FileSeekTo(handle, 0, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    test::WriteFile(path, Bytes{});
    ArmWriteFault(c.fault);
    const std::vector<std::uint32_t> results = WriteFive();
    EXPECT_EQ(WritesSinceArmed(), 5u);
    DisarmWriteFault();
    EXPECT_EQ(results, c.results);
    std::size_t written = 0;
    for (std::uint32_t r : results) written += r;
    EXPECT_EQ(test::ReadFile(path).size(), written);  // a failed write writes nothing
  }
  // Disarmed, nothing is counted or struck.
  EXPECT_EQ(FileWriteCount(handle, "abcd", 4), 4u);
  EXPECT_EQ(WritesSinceArmed(), 5u);
}

TEST_F(FaultInjection, StopEndsTheProcessAtTheWriteWithPartOfItWritten) {
  struct Case {
    std::uint32_t partialBytes;
    std::string left;  // the file afterwards
  };
  for (const Case& c : {Case{0, "abcdabcd"}, Case{3, "abcdabcdabc"}, Case{100, "abcdabcdabc"}}) {
    SCOPED_TRACE(c.partialBytes);
    test::WriteFile(path, Bytes{});
    ASSERT_NE(FileSeekTo(handle, 0, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ArmWriteFault({WriteFault::Kind::Stop, 3, c.partialBytes});
      WriteFive();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kWriteFaultExitCode);
    const Bytes left = test::ReadFile(path);
    EXPECT_EQ(std::string(left.begin(), left.end()), c.left);
  }
}

// After a power cut: what "old" (a file there from the start) and "new" (one the scene may
// make) hold, "-" for a file that is not there.
TEST(PowerCut, LosesWhatWasNotSyncedAndKeepsWhatWas) {
  struct Case {
    const char* what;
    bool namesKept;
    std::function<void(const std::string& old, const std::string& made)> scene;
    std::string old, made;
  };
  auto write = [](const std::string& path, std::uint32_t flags, bool sync) {
    const FileHandle h = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, flags);
    FileWriteCount(h, "NEW!", 4);
    if (sync) FileSync(h);
  };
  auto create = [](const std::string& path, bool syncFolder) {
    const FileHandle h = FileCreateNew(path);
    FileWriteCount(h, "made", 4);
    FileSync(h);
    if (syncFolder) SyncFolderOf(path);
  };
  const Case cases[] = {
      {"a write not synced", false, [&](auto& old, auto&) { write(old, FILE_ATTRIBUTE_NORMAL, false); }, "old", "-"},
      {"a synced write", false, [&](auto& old, auto&) { write(old, FILE_ATTRIBUTE_NORMAL, true); }, "NEW!", "-"},
      {"a write-through write", false, [&](auto& old, auto&) { write(old, FILE_FLAG_WRITE_THROUGH, false); }, "NEW!",
       "-"},
      {"a truncation not synced", false,
       [](auto& old, auto&) { FileTruncate(FileOpenRW(old.c_str(), FILE_MODE_READ_WRITE_SHARED, 0), 1); }, "old", "-"},
      {"a file made, its folder not synced", false, [&](auto&, auto& made) { create(made, false); }, "old", "-"},
      {"a file made, its folder synced", false, [&](auto&, auto& made) { create(made, true); }, "old", "made"},
      {"a removal, its folder not synced", false, [](auto& old, auto&) { FileRemove(old); }, "old", "-"},
      {"a removal, its folder synced", false, [](auto& old, auto&) { FileRemove(old) && SyncFolderOf(old); }, "-", "-"},
      {"names kept: a file made, its data not synced", true,
       [](auto&, auto& made) { FileWriteCount(FileCreateNew(made), "made", 4); }, "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string old = dir / "old", made = dir / "new";
    test::WriteFile(old, std::string("old"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ArmWriteFault({WriteFault::Kind::PowerCut, 0, 0, c.namesKept});
      c.scene(old, made);
      PowerCutNow();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kWriteFaultExitCode);
    auto held = [](const std::string& path) { return test::FileExists(path) ? test::ReadText(path) : "-"; };
    EXPECT_EQ(held(old), c.old);
    EXPECT_EQ(held(made), c.made);
  }
}

}  // namespace
}  // namespace pellorin
