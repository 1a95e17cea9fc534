// The write fault of the file access layer: counting, failing one write or every write from
// one on, and ending the process at a write with part of it on the file.
#include "support/FaultInjection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ChildRun.h"
#include "common/TempDir.h"
#include "support/FileAccess.h"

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

}  // namespace
}  // namespace pellorin
