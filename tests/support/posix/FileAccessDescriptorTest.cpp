// Linux only: a handle is a file descriptor, and descriptor 0 may be free.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/TempDir.h"
#include "support/FileAccess.h"

namespace pellorin {
namespace {

TEST(FileAccess, HandleIsNeverZero) {
  test::TempDir dir;
  const std::string path = dir / "file.bin";
  test::WriteFile(path, "x");
  int saved = dup(0);
  close(0);
  FileHandle h = FileOpenRW(path.c_str(), 0x42, FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(h, 0);
  FileCloseHandle(h);
  dup2(saved, 0);
  close(saved);
}

}  // namespace
}  // namespace pellorin
