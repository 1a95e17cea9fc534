#include "patch/CopyObstacle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/ChildRun.h"
#include "common/FileAttributes.h"
#include "common/RunLockSession.h"
#include "common/TempDir.h"
#include "platform/CopyBatch.h"
#include "platform/DiskSpace.h"
#include "platform/FindFile.h"
#include "platform/OneRun.h"
#include "platform/PathAttributes.h"
#include "support/FileAccess.h"

namespace pellorin {
namespace {

// What a run reports for one copy, as the kit walk takes it from the copy itself: nothing when
// it was made.
std::optional<CopyFailure> CopyCause(const std::string& source, const std::string& destination) {
  std::optional<CopyFailure> cause;
  CopyBatch batch;
  batch.Copy(source, destination, false, [&cause](bool copied, bool, CopyRefusal refusal) {
    if (!copied) cause = CopyFailureOf(refusal);
  });
  batch.Commit();
  return cause;
}

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

// The cause a preview foresees is the one the copy then meets.
TEST(CopyObstacle, TellsTheCauseThatTheInstallationShows) {
  // No run of the program is seen, whatever runs on the machine.
  test::RunLockSession session;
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
  // Linux lets a copy replace a file that another program holds (its rename is not refused).
#ifdef _WIN32
  constexpr std::optional<CopyFailure> kHeldCopy = CopyFailure::InUse;
#else
  constexpr std::optional<CopyFailure> kHeldCopy = std::nullopt;
#endif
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
  // A preview's, told the destination's attributes and the source's size: one for the whole
  // table, its folder changing from case to case.
  CopyObstacles preview;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(preview.Of(c.destination, PathAttributes(c.destination), 3), c.cause);
    EXPECT_EQ(CopyCause(source, c.destination), c.cause == CopyFailure::InUse ? kHeldCopy : c.cause);
  }
  FileCloseHandle(holder);
  EXPECT_EQ(CopyObstacles().Of(dir / "game/locked.txt", PathAttributes(dir / "game/locked.txt"), 3), std::nullopt);
}

// Run by a child while the test holds the run lock and the file: 1 when the copy onto the held
// file is named as blocked by another run of ours, 2 when it is named as in use by some program.
void HeldFileCause(const std::vector<std::string>& args) {
  const std::optional<CopyFailure> foreseen = CopyObstacles().Of(args.at(1), PathAttributes(args.at(1)), 3);
  const CopyFailure met = CopyFailureOf(CopyRefusal::InUse);
  std::_Exit(foreseen != met ? 3 : met == CopyFailure::InUseByOurRun ? 1 : met == CopyFailure::InUse ? 2 : 3);
}
const test::ChildBodyRegistration kHeldFileCause("HeldFileCause", HeldFileCause);

TEST(CopyObstacle, AFileHeldWhileAnotherRunOfOursGoesOnIsNamedAsThatRunsAndNeverAsTheGames) {
  test::RunLockSession session;
  TempDir dir;
  const std::string source = dir / "kit/f.txt";
  const std::string held = dir / "game/held.txt";
  WriteFile(source, "new");
  WriteFile(held, "old");
  const FileHandle holder = FileOpenRW(held.c_str(), 0x10, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The child sees this process as the other run, or as some program when the lock is free.
  {
    RunLock::Outcome outcome = RunLock::Outcome::Unavailable;
    const std::unique_ptr<RunLock> lock = RunLock::Take(outcome);
    ASSERT_EQ(outcome, RunLock::Outcome::Taken);
    EXPECT_EQ(test::ExitCodeOfArmedChild(WriteFault{}, "HeldFileCause", {source, held}), 1);
    // Its own hold is no other run's.
    EXPECT_EQ(CopyObstacles().Of(held, PathAttributes(held), 3), CopyFailure::InUse);
    EXPECT_EQ(CopyFailureOf(CopyRefusal::InUse), CopyFailure::InUse);
  }
  EXPECT_EQ(test::ExitCodeOfArmedChild(WriteFault{}, "HeldFileCause", {source, held}), 2);
  FileCloseHandle(holder);
}

TEST(CopyObstacle, AFileLargerThanTheRoomLeftIsAFullDisk) {
  TempDir dir;
  MakeDirs(dir / "game");
  const std::optional<std::uint64_t> room = FreeDiskSpace(dir / "game");
  ASSERT_TRUE(room);
  const std::uint64_t huge = *room + (std::uint64_t{1} << 30);
  CopyObstacles preview;
  EXPECT_EQ(preview.Of(dir / "missing/huge.bin", std::nullopt, huge), CopyFailure::MissingFolder);
  // (The room is looked at again: others on the disk change it by less than a GiB meanwhile.)
  EXPECT_EQ(preview.Of(dir / "game/huge.bin", std::nullopt, huge), CopyFailure::DiskFull);
  EXPECT_EQ(preview.Of(dir / "game/small.bin", std::nullopt, 1), std::nullopt);
}

}  // namespace
}  // namespace pellorin
