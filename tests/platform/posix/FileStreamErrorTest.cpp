// Linux only: the open error's reasons in Linux's words, for a fifo, a file without
// permissions and a file another open holds among others.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/TempDir.h"
#include "platform/FileStream.h"
#include "platform/OpenErrorMessage.h"

namespace pellorin {
namespace {

using test::MakeDirs;
using test::OpenErrorMessage;
using test::TempDir;
using test::WriteFile;

TEST(FileStream, OpenErrorNamesTheFileAndTheReason) {
  TempDir dir;
  MakeDirs(dir / "folder");
  EXPECT_EQ(OpenErrorMessage(dir / "missing.rpq", fmOpenRead),
            "Cannot open file \"" + dir / "missing.rpq" + "\". No such file or directory");
  // Linux lets a folder be opened for reading, so a successful open alone is not enough to accept
  // the path as a file.
  EXPECT_EQ(OpenErrorMessage(dir / "folder", fmOpenRead), "Cannot open file \"" + dir / "folder" + "\". Is a directory");
  // A plain open of a fifo for reading waits until a writer comes, and this one has none. The
  // check therefore also shows that the stream's open does not hang.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_EQ(OpenErrorMessage(dir / "fifo", fmOpenRead), "Cannot open file \"" + dir / "fifo" + "\". Not a regular file");
  // Root may read a file whatever its permission bits say, so the open would succeed and give no
  // message.
  if (geteuid() != 0) {
    WriteFile(dir / "secret", "x");
    chmod((dir / "secret").c_str(), 0);
    EXPECT_EQ(OpenErrorMessage(dir / "secret", fmOpenRead),
              "Cannot open file \"" + dir / "secret" + "\". Permission denied");
  }
}

TEST(FileStream, AFileHeldByAnotherOpenIsInUse) {
  TempDir dir;
  const std::string path = dir / "items.rpq";
  WriteFile(path, "abc");
  // Must stay alive during the check, as its open is the one in conflict. Even a holder that
  // denies nothing to others blocks an exclusive open, also within the same process.
  const TFileStream shared(path, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(OpenErrorMessage(path, fmOpenRead | fmShareExclusive),
            "Cannot open file \"" + path + "\". The file is in use by another process");
}

}  // namespace
}  // namespace pellorin
