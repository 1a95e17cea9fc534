#include "platform/CopyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TempDir.h"

namespace pellorin {
namespace {

using test::FileExists;
using test::MakeDirs;
using test::ReadText;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class CopyFileTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string kit = dir / "kit/";
  std::string game = dir / "game/";
  void SetUp() override {
    WriteFile(kit + "items.txt", std::string("new contents\0with a NUL", 23));
    MakeDirs(game);
  }
};

TEST_F(CopyFileTest, CopiesANewFileWithTheSourcePermissions) {
  chmod((kit + "items.txt").c_str(), 0750);
  mode_t old = umask(022);
  EXPECT_TRUE(CopyFileA(kit + "items.txt", game + "items.txt", false));
  umask(old);
  EXPECT_EQ(ReadText(game + "items.txt"), std::string("new contents\0with a NUL", 23));
  EXPECT_EQ(Mode(game + "items.txt"), 0750u);
  EXPECT_EQ(Listing(game), std::vector<std::string>{"items.txt"});
}

TEST_F(CopyFileTest, OverwritesTheExistingFileInItsOwnLetterCase) {
  WriteFile(game + "Sub/Items.TXT", "old");
  chmod((game + "Sub/Items.TXT").c_str(), 0604);
  EXPECT_TRUE(CopyFileA(kit + "ITEMS.txt", game + "sub\\items.txt", false));
  EXPECT_EQ(ReadText(game + "Sub/Items.TXT"), std::string("new contents\0with a NUL", 23));
  EXPECT_EQ(Mode(game + "Sub/Items.TXT"), 0604u);
  EXPECT_EQ(Listing(game + "Sub"), std::vector<std::string>{"Items.TXT"});
}

TEST_F(CopyFileTest, FailIfExists) {
  WriteFile(game + "items.txt", "old");
  EXPECT_FALSE(CopyFileA(kit + "items.txt", game + "items.txt", true));
  EXPECT_EQ(ReadText(game + "items.txt"), "old");
  EXPECT_TRUE(CopyFileA(kit + "items.txt", game + "other.txt", true));
  EXPECT_EQ(Listing(game), (std::vector<std::string>{"items.txt", "other.txt"}));
}

TEST_F(CopyFileTest, RefusedCopiesLeaveEverythingAsItWas) {
  MakeDirs(kit + "folder");
  MakeDirs(game + "taken");
  WriteFile(game + "readonly.txt", "old");
  chmod((game + "readonly.txt").c_str(), 0444);
  WriteFile(game + ".hidden", "old");
  struct Case {
    std::string source, destination;
  };
  const Case cases[] = {
      {kit + "missing.txt", game + "missing.txt"},      // no source
      {kit + "folder", game + "folder"},                // source is a folder
      {kit + "items.txt", game + "nowhere/items.txt"},  // no destination folder
      {kit + "items.txt", game + "taken"},              // destination is a folder
      {kit + "items.txt", game + "readonly.txt"},       // read-only, refused even for root
      {kit + "items.txt", game + ".hidden"},            // hidden
      {kit + "items.txt", kit + "ITEMS.TXT"},           // the same file
      {kit + "items.txt", game + "items.txt\\"},        // names a folder
  };
  for (const Case& c : cases) EXPECT_FALSE(CopyFileA(c.source, c.destination, false)) << c.destination;
  EXPECT_EQ(Listing(game), (std::vector<std::string>{".hidden", "readonly.txt", "taken"}));
  EXPECT_EQ(ReadText(game + "readonly.txt"), "old");
  EXPECT_EQ(ReadText(game + ".hidden"), "old");
  EXPECT_EQ(ReadText(kit + "items.txt"), std::string("new contents\0with a NUL", 23));
  EXPECT_EQ(Listing(kit), (std::vector<std::string>{"folder", "items.txt"}));
}

TEST_F(CopyFileTest, StoredReadOnlyOrHiddenAttributesRefuseTheCopy) {
  for (const char* bits : {"0x1", "0x2", "0x22"}) {
    std::string target = game + "marked" + bits;
    WriteFile(target, "old");
    if (setxattr(target.c_str(), "user.DOSATTRIB", bits, std::strlen(bits), 0) != 0)
      GTEST_SKIP() << "no user extended attributes here";
    EXPECT_FALSE(CopyFileA(kit + "items.txt", target, false)) << bits;
    EXPECT_EQ(ReadText(target), "old");
  }
  std::string archived = game + "archived";
  WriteFile(archived, "old");
  setxattr(archived.c_str(), "user.DOSATTRIB", "0x20", 4, 0);
  EXPECT_TRUE(CopyFileA(kit + "items.txt", archived, false));
}

TEST_F(CopyFileTest, AFailedReadKeepsTheOldFileAndLeavesNoTemporary) {
  // /proc/self/mem is a regular file whose first page cannot be read.
  WriteFile(game + "items.txt", "old");
  EXPECT_FALSE(CopyFileA("/proc/self/mem", game + "items.txt", false));
  EXPECT_EQ(ReadText(game + "items.txt"), "old");
  EXPECT_EQ(Listing(game), std::vector<std::string>{"items.txt"});
}

}  // namespace
}  // namespace pellorin
