// rpq create over what is already there: an old archive survives a full disk whole, and
// anything that is not a regular file is refused instead of written into; and of a file whose
// name only Linux allows.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "archive/ArchiveBuilder.h"
#include "tools/RunRpq.h"

namespace pellorin::test {
namespace {

TEST(RpqCreate, AFullDiskLeavesTheOldArchiveWhole) {
  TempDir dir;
  const std::string archive = dir / "out/items.rpq";
  ArchivePlan plan;
  plan.hashTableSize = 16;
  ArchiveMember old;
  old.name = "old.txt";
  old.content = Bytes(100, 'o');
  plan.members = {old};
  MakeDirs(dir / "out");
  ASSERT_TRUE(BuildArchive(plan)->WriteFile(archive));
  const Bytes before = ReadFile(archive);
  WriteFile(dir / "src/big.bin", Bytes(64 * 1024, 'b'));

  // The disk is full past 16 KiB for rpq (it inherits the limit and ignores the signal).
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = saved;
  lowered.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  const RpqResult result = RunRpq({"create", archive, "--store", "-C", dir / "src", "."});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"items.rpq"});
}

TEST(RpqCreate, AnythingButAFileOrANewNameIsRefused) {
  TempDir dir;
  WriteFile(dir / "src/a.txt", std::string("a"));
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"a fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a folder", [](const std::string& path) { MakeDirs(path); }},
      {"a link", [&](const std::string& path) { std::filesystem::create_symlink(dir / "src/a.txt", path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir / ("target " + std::string(c.what));
    c.make(target);
    const auto type = std::filesystem::symlink_status(target).type();
    const RpqResult result = RunRpq({"create", target, "-C", dir / "src", "."});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    EXPECT_EQ(std::filesystem::symlink_status(target).type(), type);
  }
  EXPECT_EQ(ReadText(dir / "src/a.txt"), "a");
}

// "a\\b.txt" is one file on Linux, read as it is named, and the member "a\\b.txt".
TEST(RpqCreate, AFileWhoseNameHoldsABackslashIsReadAsItIsNamed) {
  TempDir dir;
  WriteFile(dir / "src/a\\b.txt", std::string("as named"));
  const std::string archive = dir / "out.rpq";
  const RpqResult created = RunRpq({"create", archive, "-C", dir / "src", "."});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  const RpqResult extracted = RunRpq({"extract", archive, "-C", dir / "out"});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(ReadText(dir / "out/a/b.txt"), "as named");
}

}  // namespace
}  // namespace pellorin::test
