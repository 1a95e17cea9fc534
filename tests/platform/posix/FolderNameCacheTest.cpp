// Linux only: a run's cache keeps its folders' names, so that a new name costs no read of its
// folder, and those names stay true: the run's own copies join them, and a folder that someone
// else changes is read again. The cache is the run's alone: a lookup without it, or through
// another run's, reads the folder.
#include "platform/FolderNameCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "common/TempDir.h"
#include "platform/AsciiCase.h"
#include "platform/CopyFile.h"
#include "platform/CopyFileFixture.h"
#include "platform/CopyTempName.h"
#include "platform/WinPath.h"
#include "platform/posix/HostPathLookup.h"

namespace pellorin {
namespace {

using test::CopyThrough;
using test::ReadText;
using test::TempDir;
using test::WriteFile;

// Gives the folder a modification time of its own, as a change by another program would.
void MarkChanged(const std::string& folder, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(FolderNameCache, NamesStayTrueAcrossTheRunsCopiesAndOtherChanges) {
  TempDir dir;
  WriteFile(dir / "kit/one.dat", "first");
  WriteFile(dir / "kit/two.dat", "second");
  WriteFile(dir / "game/Old.txt", "x");
  const std::unique_ptr<FolderNameCache> names = NewFolderNameCache();
  const auto mapped = [&](const std::string& path) { return MapToHostPath(path, names.get()); };
  EXPECT_EQ(mapped(dir.path() + "/game/OLD.TXT"), dir / "game/Old.txt");

  // A name the run created is known in any case, so a second copy replaces it, no twin.
  ASSERT_TRUE(CopyThrough(*names, dir / "kit/one.dat", dir / "game/new.dat"));
  EXPECT_EQ(mapped(dir.path() + "/game/NEW.DAT"), dir / "game/new.dat");
  ASSERT_TRUE(CopyThrough(*names, dir / "kit/two.dat", dir.path() + "/game/New.Dat"));
  EXPECT_EQ(ReadText(dir / "game/new.dat"), "second");
  EXPECT_FALSE(std::filesystem::exists(dir / "game/New.Dat"));

  // A copy's temporary file (a named one, as a copy over a file makes) is known while it lives
  // and forgotten when it goes, although neither changes the time that the run stamped.
  std::string temp;
  {
    const CopyStaging staged = StageCopy(dir / "kit/one.dat", dir / "game/Old.txt", false, names.get());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<StagedCopy>>(staged));
    for (const auto& entry : std::filesystem::directory_iterator(dir / "game"))
      if (IsCopyTempName(entry.path().filename().string())) temp = entry.path().filename().string();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(mapped(dir.path() + "/game/" + AsciiUpperCase(temp)), dir / ("game/" + temp));
    EXPECT_EQ(mapped(dir.path() + "/game/OLD.TXT"), dir / "game/Old.txt");
  }
  EXPECT_EQ(ReadText(dir / "game/Old.txt"), "x");
  EXPECT_EQ(mapped(dir.path() + "/game/" + AsciiUpperCase(temp)), dir / ("game/" + AsciiUpperCase(temp)));

  // Files that another program makes are seen once the folder's time moves on.
  WriteFile(dir / "game/Third.txt", "x");
  WriteFile(dir / "game/NEW.dat", "x");
  MarkChanged(dir / "game", 1000);
  EXPECT_EQ(mapped(dir.path() + "/game/third.TXT"), dir / "game/Third.txt");
  EXPECT_EQ(mapped(dir.path() + "/game/New.DAT"), dir / "game/New.DAT") << "two twins are not guessed";
}

TEST(FolderNameCache, WithoutTheRunsCacheEveryLookupReadsTheFolder) {
  TempDir dir;
  WriteFile(dir / "game/a.txt", "x");
  const std::unique_ptr<FolderNameCache> run = NewFolderNameCache();
  EXPECT_EQ(MapToHostPath(dir.path() + "/game/B.TXT", run.get()), dir / "game/B.TXT");
  // A file made in the same clock tick as the run's read of its folder.
  struct stat before {};
  ASSERT_EQ(stat((dir / "game").c_str(), &before), 0);
  WriteFile(dir / "game/b.txt", "x");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "game").c_str(), times, 0), 0);

  // Found by a lookup without a cache, and by one through another run's.
  EXPECT_EQ(ToHostPath(dir.path() + "/game/B.TXT"), dir / "game/b.txt");
  const std::unique_ptr<FolderNameCache> other = NewFolderNameCache();
  EXPECT_EQ(MapToHostPath(dir.path() + "/game/B.TXT", other.get()), dir / "game/b.txt");
  // The run itself goes by the names it read, with no read of the folder for each name.
  EXPECT_EQ(MapToHostPath(dir.path() + "/game/B.TXT", run.get()), dir / "game/B.TXT");
}

}  // namespace
}  // namespace pellorin
