// The write fault of the file access layer: counting, failing one write or every write from
// one on, ending the process at a write with part of it on the file, and a power cut that
// loses what was not synced.
#include "common/FaultInjection.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/ChildRun.h"
#include "common/TempDir.h"
#include "platform/FolderSync.h"
#include "support/FileAccess.h"
#include "support/FileLifecycle.h"

namespace pellorin {
namespace {

using test::Bytes;

// Five writes of "abcd"; what each returned.
std::vector<std::uint32_t> WriteFive(FileHandle handle) {
  std::vector<std::uint32_t> results;
  for (int i = 0; i < 5; ++i) results.push_back(FileWriteCount(handle, "abcd", 4));
  return results;
}

// In a child: the five writes to the file at args[0], from its start.
const test::ChildBodyRegistration writeFive("FaultInjection.WriteFive", [](const std::vector<std::string>& args) {
  WriteFive(FileOpenRW(args[0].c_str(), FILE_MODE_READ_WRITE_SHARED, FILE_ATTRIBUTE_NORMAL));
});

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
    const std::vector<std::uint32_t> results = WriteFive(handle);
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
    EXPECT_EQ(test::ExitCodeOfArmedChild({WriteFault::Kind::Stop, 3, c.partialBytes}, "FaultInjection.WriteFive", {path}),
              kWriteFaultExitCode);
    const Bytes left = test::ReadFile(path);
    EXPECT_EQ(std::string(left.begin(), left.end()), c.left);
  }
}

// The scenes of the power-cut table, on "old" (a file there from the start) and "made" (one
// the scene may make).
void Write(const std::string& path, std::uint32_t flags, bool sync) {
  const FileHandle h = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, flags);
  FileWriteCount(h, "NEW!", 4);
  if (sync) FileSync(h);
}
// "a" at 0 and "b" at 1 into path, with a sync between them when asked.
void WriteTwice(const std::string& path, bool syncBetween) {
  const FileHandle h = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, FILE_ATTRIBUTE_NORMAL);
  FileWriteCount(h, "a", 1);
  if (syncBetween) FileSync(h);
  FileWriteCount(h, "b", 1);
}
void Create(const std::string& path, bool syncFolder) {
  const FileHandle h = FileCreateNew(path);
  FileWriteCount(h, "made", 4);
  FileSync(h);
  if (syncFolder) SyncFolderOf(path);
}

// After a power cut: what old and made hold, "-" for a file that is not there.
struct PowerCutCase {
  const char* what;
  bool namesKept;
  bool oldDataWrittenBack;
  void (*scene)(const std::string& old, const std::string& made);
  const char* old;
  const char* made;
  bool firstWriteLost = false;
};
const PowerCutCase kPowerCutCases[] = {
    {"a write not synced", false, false, [](auto& old, auto&) { Write(old, FILE_ATTRIBUTE_NORMAL, false); }, "old", "-"},
    {"a synced write", false, false, [](auto& old, auto&) { Write(old, FILE_ATTRIBUTE_NORMAL, true); }, "NEW!", "-"},
    {"a write-through write", false, false, [](auto& old, auto&) { Write(old, FILE_FLAG_WRITE_THROUGH, false); },
     "NEW!", "-"},
    {"a truncation not synced", false, false,
     [](auto& old, auto&) { FileTruncate(FileOpenRW(old.c_str(), FILE_MODE_READ_WRITE_SHARED, 0), 1); }, "old", "-"},
    {"a file made, its folder not synced", false, false, [](auto&, auto& made) { Create(made, false); }, "old", "-"},
    {"a file made, its folder synced", false, false, [](auto&, auto& made) { Create(made, true); }, "old", "made"},
    {"a removal, its folder not synced", false, false, [](auto& old, auto&) { FileRemove(old); }, "old", "-"},
    {"a removal, its folder synced", false, false, [](auto& old, auto&) { FileRemove(old) && SyncFolderOf(old); }, "-",
     "-"},
    {"names kept: a file made, its data not synced", true, false,
     [](auto&, auto& made) { FileWriteCount(FileCreateNew(made), "made", 4); }, "old", ""},
    {"old data written back: a write not synced", false, true,
     [](auto& old, auto&) { Write(old, FILE_ATTRIBUTE_NORMAL, false); }, "NEW!", "-"},
    {"old data written back: a file made, its data not synced", true, true,
     [](auto&, auto& made) { FileWriteCount(FileCreateNew(made), "made", 4); }, "old", ""},
    {"first write lost: two writes not synced", false, false, [](auto& old, auto&) { WriteTwice(old, false); }, "obd",
     "-", true},
    {"first write lost: a sync between two writes", false, false, [](auto& old, auto&) { WriteTwice(old, true); },
     "ald", "-", true},
    {"first write lost: a file made, its data not synced", true, false,
     [](auto&, auto& made) { FileWriteCount(FileCreateNew(made), "made", 4); }, "old", "", true},
};

// In a child: the scene of row args[0] on the files args[1] and args[2], then the power goes.
const test::ChildBodyRegistration powerCutScene("PowerCut.Scene", [](const std::vector<std::string>& args) {
  kPowerCutCases[std::stoul(args[0])].scene(args[1], args[2]);
  PowerCutNow();
});

TEST(PowerCut, LosesWhatWasNotSyncedAndKeepsWhatWas) {
  for (std::size_t row = 0; row < std::size(kPowerCutCases); ++row) {
    const PowerCutCase& c = kPowerCutCases[row];
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string old = dir / "old", made = dir / "new";
    test::WriteFile(old, std::string("old"));
    EXPECT_EQ(test::ExitCodeOfArmedChild(
                  {WriteFault::Kind::PowerCut, 0, 0, c.namesKept, c.oldDataWrittenBack, c.firstWriteLost},
                  "PowerCut.Scene", {std::to_string(row), old, made}),
              kWriteFaultExitCode);
    auto held = [](const std::string& path) { return test::FileExists(path) ? test::ReadText(path) : "-"; };
    EXPECT_EQ(held(old), c.old);
    EXPECT_EQ(held(made), c.made);
  }
}

}  // namespace
}  // namespace pellorin
