#include "platform/CopyFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyFileFixture.h"
#include "common/FileAttributes.h"
#include "common/TempDir.h"
#include "platform/FindFile.h"

namespace pellorin {
namespace {

using test::CopyFileTest;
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
  for (const Case& c : cases) EXPECT_FALSE(CopyFileA(c.source, c.destination, false)) << c.destination;
  EXPECT_EQ(FolderNames(game), (std::vector<std::string>{"readonly.txt", "taken"}));
  EXPECT_EQ(ReadText(game + "readonly.txt"), "old");
  EXPECT_EQ(ReadText(kit + "items.txt"), kCopiedText);
  EXPECT_EQ(FolderNames(kit), (std::vector<std::string>{"folder", "items.txt"}));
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

}  // namespace
}  // namespace pellorin
