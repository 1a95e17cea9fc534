// Linux only: what the copy keeps of the host's permissions, the dot that hides a name, and a
// source that fails part way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/TempDir.h"
#include "platform/CopyFile.h"
#include "platform/CopyFileFixture.h"

namespace pellorin {
namespace {

using test::CopyFileTest;
using test::kCopiedText;
using test::FolderNames;
using test::ReadText;
using test::WriteFile;

mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(CopyFileTest, CopiesANewFileWithTheSourcePermissions) {
  chmod((kit + "items.txt").c_str(), 0750);
  mode_t old = umask(022);
  EXPECT_TRUE(CopyFileA(kit + "items.txt", game + "items.txt", false));
  umask(old);
  EXPECT_EQ(Mode(game + "items.txt"), 0750u);
}

TEST_F(CopyFileTest, AnOverwrittenFileKeepsItsPermissions) {
  WriteFile(game + "Sub/Items.TXT", "old");
  chmod((game + "Sub/Items.TXT").c_str(), 0604);
  EXPECT_TRUE(CopyFileA(kit + "ITEMS.txt", game + "sub\\items.txt", false));
  EXPECT_EQ(Mode(game + "Sub/Items.TXT"), 0604u);
}

TEST_F(CopyFileTest, ANameWithADotIsHiddenAndRefused) {
  WriteFile(game + ".hidden", "old");
  EXPECT_FALSE(CopyFileA(kit + "items.txt", game + ".hidden", false));
  EXPECT_EQ(ReadText(game + ".hidden"), "old");
  EXPECT_EQ(FolderNames(game), std::vector<std::string>{".hidden"});
}

TEST_F(CopyFileTest, AFailedReadKeepsTheOldFileAndLeavesNoTemporary) {
  // /proc/self/mem is a regular file whose first page cannot be read.
  WriteFile(game + "items.txt", "old");
  EXPECT_FALSE(CopyFileA("/proc/self/mem", game + "items.txt", false));
  EXPECT_EQ(ReadText(game + "items.txt"), "old");
  EXPECT_EQ(FolderNames(game), std::vector<std::string>{"items.txt"});
}

}  // namespace
}  // namespace pellorin
