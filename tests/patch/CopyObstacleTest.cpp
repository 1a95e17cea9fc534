#include "patch/CopyObstacle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/FileAttributes.h"
#include "common/TempDir.h"
#include "platform/DiskSpace.h"
#include "platform/FindFile.h"
#include "support/FileAccess.h"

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
  test::SetReadOnly(dir / "game/readonly.txt");
  // Hidden by its name on Linux, by its attribute on Windows.
  WriteFile(dir / "game/.hidden", "old");
  test::SetAttributeBits(dir / "game/.hidden", faHidden | faArchive);
  WriteFile(dir / "game/locked.txt", "old");
  WriteFile(dir / "game/free.txt", "old");

  struct Case {
    std::string destination;
    std::optional<CopyFailure> cause;
  };
  const Case cases[] = {
      {dir / "game/maps/f.txt", CopyFailure::MissingFolder},
      {dir / "game/free.txt/f.txt", CopyFailure::FolderIsAFile},
      {dir / "game", CopyFailure::IsAFolder},
      {dir / "game/NUL", CopyFailure::ReservedName},
      {dir / "game/com1.txt", CopyFailure::ReservedName},
      {dir / "game/Con .tar.gz", CopyFailure::ReservedName},
      {dir / "game/console.txt", std::nullopt},
      {dir / "game/com10.txt", std::nullopt},
      {dir / "game/readonly.txt", CopyFailure::ReadOnlyOrHidden},
      {dir / "game/.hidden", CopyFailure::ReadOnlyOrHidden},
      {dir / "game/locked.txt", CopyFailure::InUse},
      {dir / "game/free.txt", std::nullopt},
      {dir / "game/new.txt", std::nullopt},
  };
  // Another open that shares nothing (access: read; sharing: none).
  const FileHandle holder = FileOpenRW((dir / "game/locked.txt").c_str(), 0x10, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(CopyObstacle(source, c.destination), c.cause);
  }
  FileCloseHandle(holder);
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
