/*
 * Checks how TFileStream reads a file and which opens are refused while another handle is held.
 * The sharing test keeps its streams in inner blocks, so the end of a block frees the file before
 * the next combination is tried. OpenErrorMessage turns a refused open into text and gives
 * "opened" for one that succeeds.
 */
#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenErrorMessage.h"
#include "common/TempDir.h"
#include "support/FileAccess.h"

namespace pellorin {
namespace {

using test::OpenErrorMessage;
using test::TempDir;
using test::WriteFile;

TEST(FileStream, ReadsTheWholeFileAndStopsAtItsEnd) {
  TempDir dir;
  std::string text(100000, '\0');
  // The cast keeps the low eight bits, so the text runs through all 256 byte values (37 * 7 = 259
  // gives 3), NUL and line ends among them.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  WriteFile(dir / "Data/00000003.pb", text);
  // Opened in another letter case and with a backslash, unlike the path it was written under.
  TFileStream stream(dir / "data\\00000003.PB", fmOpenRead | fmShareExclusive);
  ASSERT_EQ(stream.Size(), text.size());
  std::string head(16, '\0');
  ASSERT_EQ(stream.Read(head.data(), head.size()), 16u);
  std::vector<char> rest(text.size());
  // Asks for 100000 bytes with 99984 left: a read past the end gives a short count, not an error.
  EXPECT_EQ(stream.Read(rest.data(), rest.size()), text.size() - 16);
  EXPECT_EQ(head + std::string(rest.data(), text.size() - 16), text);
  EXPECT_EQ(stream.Read(rest.data(), 1), 0u);
}

TEST(FileStream, RefusesWritingModes) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  EXPECT_THROW(TFileStream(dir / "f", 2), std::invalid_argument);
}

TEST(FileStream, SharingAmongTheProgramsOwnOpens) {
  TempDir dir;
  std::string path = dir / "items.rpq";
  WriteFile(path, "abc");
  {
    TFileStream shared(path, fmOpenRead | fmShareDenyNone);
    TFileStream alsoShared(path, fmOpenRead | fmShareDenyWrite);
    // The reason is the system's (posix/FileStreamErrorTest has Linux's words).
    EXPECT_TRUE(OpenErrorMessage(path, fmOpenRead | fmShareExclusive).starts_with("Cannot open file \"" + path + "\". "));
  }
  {
    TFileStream exclusive(path, fmOpenRead | fmShareExclusive);
    EXPECT_NE(OpenErrorMessage(path, fmOpenRead | fmShareDenyNone), "opened");
    // The file access layer honours the same locks.
    EXPECT_EQ(FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, 0), INVALID_HANDLE_VALUE);
  }
  // Now the other way round: a handle open for writing admits a stream that denies nothing, but
  // not one opened without a share mode.
  FileHandle handle = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, 0);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone));
  EXPECT_NE(OpenErrorMessage(path, fmOpenRead), "opened");
  FileCloseHandle(handle);
}

}  // namespace
}  // namespace pellorin
