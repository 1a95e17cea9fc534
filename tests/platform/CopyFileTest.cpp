#include "platform/CopyFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CopyFileFixture.h"
#include "common/FileAttributes.h"
#include "common/TempDir.h"
#include "platform/FindFile.h"
#include "platform/FolderNameCache.h"

namespace pellorin {
namespace {

using test::CopyFileTest;
using test::CopyThrough;
using test::kCopiedText;
using test::FolderNames;
using test::MakeDirs;
using test::ReadText;
using test::WriteFile;

TEST_F(CopyFileTest, CopiesANewFile) {
  EXPECT_TRUE(CopyFileA(kit + "items.txt", game + "items.txt", false));
  EXPECT_EQ(ReadText(game + "items.txt"), kCopiedText);
  EXPECT_EQ(FolderNames(game), std::vector<std::string>{"items.txt"});
}

TEST_F(CopyFileTest, OverwritesTheExistingFileInItsOwnLetterCase) {
  WriteFile(game + "Sub/Items.TXT", "old");
  EXPECT_TRUE(CopyFileA(kit + "ITEMS.txt", game + "sub\\items.txt", false));
  EXPECT_EQ(ReadText(game + "Sub/Items.TXT"), kCopiedText);
  EXPECT_EQ(FolderNames(game + "Sub"), std::vector<std::string>{"Items.TXT"});
}

TEST_F(CopyFileTest, FailIfExists) {
  WriteFile(game + "items.txt", "old");
  EXPECT_FALSE(CopyFileA(kit + "items.txt", game + "items.txt", true));
  EXPECT_EQ(ReadText(game + "items.txt"), "old");
  EXPECT_TRUE(CopyFileA(kit + "items.txt", game + "other.txt", true));
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"items.txt", "other.txt"}));
}

TEST_F(CopyFileTest, RefusedCopiesLeaveEverythingAsItWas) {
  MakeDirs(kit + "folder");
  MakeDirs(game + "taken");
  WriteFile(game + "readonly.txt", "old");
  test::SetReadOnly(game + "readonly.txt");
  struct Case {
    std::string source, destination;
  };
  const Case cases[] = {
      {kit + "missing.txt", game + "missing.txt"},      // no source
      {kit + "folder", game + "folder"},                // source is a folder
      {kit + "items.txt", game + "nowhere/items.txt"},  // no destination folder
      {kit + "items.txt", game + "taken"},              // destination is a folder
      {kit + "items.txt", game + "readonly.txt"},       // read-only, refused even for root
      {kit + "items.txt", kit + "ITEMS.TXT"},           // the same file
      {kit + "items.txt", game + "items.txt\\"},        // names a folder
  };
  // A run's folder names tell new destinations without a look at them, which on Windows leaves
  // their sources to other threads: the refusals stay the same, and leave no temporary file.
  for (const Case& c : cases) EXPECT_FALSE(CopyFileA(c.source, c.destination, false)) << c.destination;
  const std::unique_ptr<FolderNameCache> names = NewFolderNameCache();
  for (const Case& c : cases)
    EXPECT_FALSE(CopyThrough(*names, c.source, c.destination)) << c.destination << " in a run";
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"readonly.txt", "taken"}));
  EXPECT_EQ(ReadText(game + "readonly.txt"), "old");
  EXPECT_EQ(ReadText(kit + "items.txt"), kCopiedText);
  EXPECT_EQ(FolderNames(kit), (std::vector<std::string>{"folder", "items.txt"}));
}

// A copy through a run's folder names still sees each destination as it is: one that the run
// itself made, and one that another program put there after the folder was read.
TEST_F(CopyFileTest, ThroughARunsFolderNamesDestinationsAreSeenAsTheyAre) {
  const std::unique_ptr<FolderNameCache> names = NewFolderNameCache();
  ASSERT_TRUE(CopyThrough(*names, kit + "items.txt", game + "made.txt"));
  EXPECT_FALSE(CopyThrough(*names, kit + "items.txt", game + "MADE.TXT", true));
  // Another program's change, shown in the folder's time once its clock has stepped on.
  const std::string folder = dir / "game";
  const auto madeAt = std::filesystem::last_write_time(folder);
  WriteFile(game + "Theirs.txt", "old");
  test::SetReadOnly(game + "Theirs.txt");
  while (std::filesystem::last_write_time(folder) == madeAt) {
    WriteFile(game + "scratch", "");
    std::filesystem::remove(game + "scratch");
  }
  EXPECT_FALSE(CopyThrough(*names, kit + "items.txt", game + "theirs.txt"));
  WriteFile(game + "Plain.txt", "old");
  ASSERT_TRUE(CopyThrough(*names, kit + "items.txt", game + "PLAIN.TXT"));
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"Plain.txt", "Theirs.txt", "made.txt"}));
  EXPECT_EQ(ReadText(game + "Theirs.txt"), "old");
  EXPECT_EQ(ReadText(game + "Plain.txt"), kCopiedText);
}

TEST_F(CopyFileTest, StoredReadOnlyOrHiddenAttributesRefuseTheCopy) {
  for (std::uint32_t bits : {faReadOnly, faHidden, faHidden | faArchive}) {
    std::string target = game + "marked" + std::to_string(bits);
    WriteFile(target, "old");
    if (!test::SetAttributeBits(target, bits)) GTEST_SKIP() << "no user extended attributes here";
    EXPECT_FALSE(CopyFileA(kit + "items.txt", target, false)) << bits;
    EXPECT_EQ(ReadText(target), "old");
  }
  std::string archived = game + "archived";
  WriteFile(archived, "old");
  test::SetAttributeBits(archived, faArchive);
  EXPECT_TRUE(CopyFileA(kit + "items.txt", archived, false));
}

// A copy as the system's own copy makes it: one row per thing it keeps.
TEST_F(CopyFileTest, MakesCopiesAsTheSystemsOwnCopyDoes) {
  namespace fs = std::filesystem;
  const fs::file_time_type sourceTime = fs::last_write_time(kit + "items.txt") - std::chrono::hours(24 * 400);
  fs::last_write_time(kit + "items.txt", sourceTime);
  // The longest name a Linux folder takes, and no fewer UTF-16 units than a Windows one takes.
  const std::string longName = std::string(250, 'n') + ".txt" + std::string(1, 'x');
  struct Row {
    const char* what;
    std::string destination;
    bool replacing;
  };
  const Row rows[] = {
      {"a new file has the source's last write time", game + "new.txt", false},
      {"so has a replaced one", game + "old.txt", true},
      {"a name as long as the folder takes still has room for the temporary file", game + longName, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.replacing) WriteFile(row.destination, "old");
    ASSERT_TRUE(CopyFileA(kit + "items.txt", row.destination, false));
    EXPECT_EQ(ReadText(row.destination), kCopiedText);
    EXPECT_EQ(fs::last_write_time(row.destination), sourceTime);
  }
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"new.txt", longName, "old.txt"}));
}

}  // namespace
}  // namespace pellorin
