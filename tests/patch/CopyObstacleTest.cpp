#include "patch/CopyObstacle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/TempDir.h"
#include "platform/DiskSpace.h"

namespace pellorin {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

TEST(CopyObstacle, TellsTheCauseThatTheInstallationShows) {
  TempDir dir;
  const std::string source = dir / "kit/f.txt";
  WriteFile(source, "new");
  MakeDirs(dir / "game");
  WriteFile(dir / "game/readonly.txt", "old");
  chmod((dir / "game/readonly.txt").c_str(), 0444);
  WriteFile(dir / "game/.hidden", "old");
  WriteFile(dir / "game/locked.txt", "old");
  WriteFile(dir / "game/free.txt", "old");

  struct Case {
    std::string destination;
    std::optional<CopyFailure> cause;
  };
  const Case cases[] = {
      {dir / "game/maps/f.txt", CopyFailure::MissingFolder},
      {dir / "game/free.txt/f.txt", CopyFailure::MissingFolder},  // a file where the folder should be
      {dir / "game/readonly.txt", CopyFailure::ReadOnlyOrHidden},
      {dir / "game/.hidden", CopyFailure::ReadOnlyOrHidden},
      {dir / "game/locked.txt", CopyFailure::InUse},
      {dir / "game/free.txt", std::nullopt},
      {dir / "game/new.txt", std::nullopt},
  };
  // Another open that shares nothing, as the program's own exclusive opens lock.
  const int holder = open((dir / "game/locked.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(CopyObstacle(source, c.destination), c.cause);
  }
  close(holder);
  EXPECT_EQ(CopyObstacle(source, dir / "game/locked.txt"), std::nullopt);
}

TEST(CopyObstacle, AFileLargerThanTheRoomLeftIsAFullDisk) {
  TempDir dir;
  MakeDirs(dir / "game");
  const std::optional<std::uint64_t> room = FreeDiskSpace(dir / "game");
  ASSERT_TRUE(room);
  // A sparse file: as large as that on paper, nothing on the disk.
  const std::string huge = dir / "huge.bin";
  WriteFile(huge, "");
  std::error_code error;
  std::filesystem::resize_file(huge, *room + (std::uint64_t{1} << 30), error);
  if (error) GTEST_SKIP() << "no sparse file of that size here: " << error.message();
  EXPECT_EQ(CopyObstacle(huge, dir / "game/huge.bin"), CopyFailure::DiskFull);
  EXPECT_EQ(CopyObstacle(huge, dir / "missing/huge.bin"), CopyFailure::MissingFolder);
}

}  // namespace
}  // namespace pellorin
