// What lies at a path, a folder's names, folders made with their parents and real paths, each
// failure in the words that rpq prints on both hosts.
#include "platform/PathLook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TempDir.h"

namespace pellorin {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

// Gives each test a small tree of its own: a three-byte file, a folder within a folder and an
// empty file at the bottom. GoogleTest builds a new fixture for each test, so what one test makes
// or refuses can't reach another.
class PathLookTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFile(dir / "file.txt", "abc");
    MakeDirs(dir / "folder/inner");
    WriteFile(dir / "folder/inner/deep.dat", "");
  }
  TempDir dir;
};

TEST_F(PathLookTest, KindLengthAndTheReasonForNothing) {
  struct Case {
    const char* path;
    PathKind kind;
    std::uint64_t length;
  };
  const Case cases[] = {
      {"file.txt", PathKind::File, 3},
      {"folder/inner/deep.dat", PathKind::File, 0},
      {"folder", PathKind::Folder, 0},
      {"folder/inner/", PathKind::Folder, 0},
      {"missing", PathKind::Missing, 0},
      {"missing/below", PathKind::Missing, 0},
      // A file on the way: "Not a directory" on Linux, as the C runtime words it on Windows.
      {"file.txt/below", PathKind::Missing, 0},
  };
  for (const Case& c : cases) {
    // None of these entries is a link, so both ways of looking must give the same kind, length and
    // reason.
    for (const Links links : {Links::Followed, Links::NotFollowed}) {
      SCOPED_TRACE(c.path);
      const PathLook look = LookAtPath(dir / c.path, links);
      EXPECT_EQ(look.kind, c.kind);
      EXPECT_EQ(look.length, c.length);
      // A reason is given exactly when nothing is found; an empty file, with length 0 like a
      // missing one, has none.
      EXPECT_EQ(look.reason.empty(), c.kind != PathKind::Missing);
    }
  }
  EXPECT_EQ(LookAtPath(dir / "missing", Links::Followed).reason, "No such file or directory");
  EXPECT_EQ(LookAtPath("", Links::Followed).kind, PathKind::Missing);
}

TEST_F(PathLookTest, FolderNamesWithoutDotEntries) {
  // The name already in the list must survive, since the call appends; that is why the list is
  // cleared before each later read.
  std::vector<std::string> names{"kept"};
  std::string reason;
  ASSERT_TRUE(ReadFolderNames(dir.path(), names, reason)) << reason;
  // A folder's listing comes in no promised order, so it is sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file.txt", "folder", "kept"}));
  names.clear();
  ASSERT_TRUE(ReadFolderNames(dir / "folder/inner/", names, reason)) << reason;
  EXPECT_EQ(names, std::vector<std::string>{"deep.dat"});

  MakeDirs(dir / "empty");
  names.clear();
  // An empty folder succeeds with no names, so only the return value tells it from a failed read.
  EXPECT_TRUE(ReadFolderNames(dir / "empty", names, reason));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(ReadFolderNames(dir / "missing", names, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

TEST_F(PathLookTest, FoldersMadeWithTheirParentsOrWhyNot) {
  struct Case {
    const char* path;
    const char* reason;  // "" when made (or there)
  };
  // The rows run in order on one tree: the second finds the folders that the first made.
  const Case cases[] = {
      {"new/a/b", ""},
      {"new/a/b", ""},  // there already
      {"new/c/", ""},
      {"folder", ""},
      {"file.txt", "Not a directory"},
      {"file.txt/below", "Not a directory"},
      {"folder/inner/deep.dat/below/more", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string reason;
    EXPECT_EQ(MakeFolders(dir / c.path, reason), *c.reason == '\0');
    EXPECT_EQ(reason, c.reason);
  }
  EXPECT_EQ(LookAtPath(dir / "new/a/b", Links::Followed).kind, PathKind::Folder);
  EXPECT_EQ(LookAtPath(dir / "new/c", Links::Followed).kind, PathKind::Folder);
  // The refused rows went through this file, and it still has its three bytes.
  EXPECT_EQ(LookAtPath(dir / "file.txt", Links::Followed).length, 3u);
  std::string reason;
  EXPECT_FALSE(MakeFolders("", reason));
  EXPECT_EQ(reason, "Invalid argument");
}

TEST_F(PathLookTest, RealPathsNameOneEntryOneWay) {
  const std::optional<std::string> file = RealPath(dir / "file.txt");
  // Without this check, two failed lookups would compare equal below.
  ASSERT_TRUE(file);
  // The two steps up lead from inner to folder and then to the root, where file.txt lies.
  EXPECT_EQ(RealPath(dir / "folder/inner/../../file.txt"), file);
  EXPECT_EQ(RealPath(dir / "folder/./inner"), RealPath(dir / "folder/inner"));
  EXPECT_NE(RealPath(dir / "folder"), file);
  EXPECT_EQ(RealPath(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace pellorin
