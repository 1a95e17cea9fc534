// Linux only: links, and what is neither file nor folder, as LookAtPath and RealPath see them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/TempDir.h"
#include "platform/PathLook.h"

namespace pellorin {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

// Lays out a file, a folder, links to both, a dangling link and a fifo in a temporary folder,
// looks at each of the last four both ways, then resolves paths and makes folders through them.
TEST(PathLinks, ALinkIsOtherUnlessFollowedToWhatItLeadsTo) {
  TempDir dir;
  WriteFile(dir / "file.txt", "abcd");
  MakeDirs(dir / "folder");
  ASSERT_EQ(symlink((dir / "file.txt").c_str(), (dir / "to-file").c_str()), 0);
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "to-folder").c_str()), 0);
  // symlink does not check its target, so this succeeds though "gone" is never made.
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* path;
    PathKind notFollowed, followed;
  };
  const Case cases[] = {
      {"to-file", PathKind::Other, PathKind::File},
      {"to-folder", PathKind::Other, PathKind::Folder},
      {"dangling", PathKind::Other, PathKind::Missing},
      {"fifo", PathKind::Other, PathKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LookAtPath(dir / c.path, Links::NotFollowed).kind, c.notFollowed);
    EXPECT_EQ(LookAtPath(dir / c.path, Links::Followed).kind, c.followed);
  }
  // The 4 bytes of "abcd", not the length of the path stored in the link.
  EXPECT_EQ(LookAtPath(dir / "to-file", Links::Followed).length, 4u);
  // Both sides are resolved, since the temporary folder's own path may run through a link.
  EXPECT_EQ(RealPath(dir / "to-folder"), RealPath(dir / "folder"));
  EXPECT_EQ(RealPath(dir / "dangling"), std::nullopt);
  std::string reason;
  EXPECT_TRUE(MakeFolders(dir / "to-folder/made", reason)) << reason;
  // Looked for by the folder's own path, which shows that "made" landed in the link's target.
  EXPECT_EQ(LookAtPath(dir / "folder/made", Links::NotFollowed).kind, PathKind::Folder);
  EXPECT_FALSE(MakeFolders(dir / "fifo/below", reason));
  EXPECT_EQ(reason, "Not a directory");
}

}  // namespace
}  // namespace pellorin
