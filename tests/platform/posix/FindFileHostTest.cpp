// Linux only: names that differ only in letter case side by side, the Windows attributes
// made from a host file (a leading dot hides a name, a folder the owner may not write is
// read-only, the text Wine stores in user.DOSATTRIB adds bits but never the folder bit) and
// symbolic links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common/FileAttributes.h"
#include "common/TempDir.h"
#include "platform/FindFile.h"
#include "platform/FindFileSearch.h"
#include "platform/posix/HostAttributes.h"

namespace pellorin {
namespace {

using test::Found;
using test::MakeDirs;
using test::Names;
using test::Search;
using test::TempDir;
using test::WriteFile;

TEST(DosAttrib, ParsesWineText) {
  // The text needs the 0x prefix, in either case, and ends at a zero byte: the length 8 keeps
  // "\0junk" in the input, and 2 still comes out. Nine digits do not fit 32 bits and give 0, not a
  // cut-off value, while 0xFFFFFFFF is the largest that fits. Text without valid digits and raw
  // binary give 0 as well.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"0x22", 0x22},
      {"0X4", 4},
      {std::string("0x2\0junk", 8), 2},
      {"0x", 0},
      {"22", 0},
      {"0xZZ", 0},
      {"0x123456789", 0},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {std::string("\0\0\x03\0", 4), 0},
  };
  for (const auto& [text, bits] : cases) EXPECT_EQ(ParseDosAttrib(text), bits) << text;
}

class FindFileTest : public ::testing::Test {
protected:
  // Declared before kit, whose initializer uses it: members are initialized in the order of their
  // declaration.
  TempDir dir;
  std::string kit = dir / "kit/";
};

TEST_F(FindFileTest, NamesThatDifferOnlyInLetterCaseFollowInTheOrderOfTheirBytes) {
  for (const char* name : {"b.txt", "a.txt", "B.txt", "A.txt"}) WriteFile(kit + name, "x");
  // Letter case counts only between names that are otherwise equal, so both a's come before both
  // b's. A plain sort by bytes would give A, B, a, b.
  EXPECT_EQ(Names(Search(kit + "*.*", 0)), (std::vector<std::string>{"A.txt", "a.txt", "B.txt", "b.txt"}));
}

TEST_F(FindFileTest, NonAsciiLettersSortAsAWindowsVolumeSortsThem) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\x89b"
  // would be read as one escape, not as a byte and the letter b.
  for (const char* name : {"\xEF\xBD\x9A", "\xF0\xA0\x80\x80",
                           "\xC3\x89"
                           "b",
                           "\xC3\xA9"
                           "a",
                           "f"})
    WriteFile(kit + name, "x");
  // Accented letters compare without case too, so the name ending in "a" precedes the one ending
  // in "b", although its bytes are higher. The four-byte character precedes the three-byte one,
  // against their UTF-8 order, because in UTF-16 it starts with a surrogate, a lower unit.
  EXPECT_EQ(Names(Search(kit + "*.*", 0)), (std::vector<std::string>{"f",
                                                                     "\xC3\xA9"
                                                                     "a",
                                                                     "\xC3\x89"
                                                                     "b",
                                                                     "\xF0\xA0\x80\x80", "\xEF\xBD\x9A"}));
}

TEST_F(FindFileTest, ANameWithADotIsHidden) {
  WriteFile(kit + "file", "x");
  WriteFile(kit + ".hidden", "x");
  MakeDirs(kit + ".hiddenfolder");
  // The entries "." and ".." begin with a dot as well but are not hidden.
  EXPECT_EQ(Search(kit + "*.*", 0xFF), (std::vector<Found>{{".", faDirectory},
                                                           {"..", faDirectory},
                                                           {".hidden", faHidden | faArchive},
                                                           {".hiddenfolder", faDirectory | faHidden},
                                                           {"file", faArchive}}));
  // The mask admits entries with special attributes; it does not select by them. The plain file
  // therefore comes back with either mask, and the hidden folder with neither, since it needs both
  // bits.
  EXPECT_EQ(Names(Search(kit + "*.*", faDirectory)), (std::vector<std::string>{".", "..", "file"}));
  EXPECT_EQ(Names(Search(kit + "*.*", faHidden)), (std::vector<std::string>{".hidden", "file"}));
}

TEST_F(FindFileTest, AFolderTheOwnerMayNotWriteIsReadOnly) {
  MakeDirs(kit + "rofolder");
  test::SetReadOnly(kit + "rofolder");
  EXPECT_EQ(Search(kit + "*.*", faDirectory),
            (std::vector<Found>{{".", faDirectory}, {"..", faDirectory}, {"rofolder", faDirectory | faReadOnly}}));
}

TEST_F(FindFileTest, StoredDosAttributesAddBitsButNeverTheDirectoryBit) {
  WriteFile(kit + "file", "x");
  MakeDirs(kit + "archived");
  // A file system without user extended attributes cannot store the bits, so there is nothing to
  // test on it.
  if (!test::SetAttributeBits(kit + "archived", faDirectory | faArchive)) {
    GTEST_SKIP() << "no user extended attributes here";
  }
  // Stores the folder bit alone on a file. The search must still report a file, and its faArchive
  // comes from the host file, not from the stored text. On the folder above, faArchive does come
  // from the stored text.
  test::SetAttributeBits(kit + "file", faDirectory);
  EXPECT_EQ(Search(kit + "*.*", faDirectory),
            (std::vector<Found>{
                {".", faDirectory}, {"..", faDirectory}, {"archived", faDirectory | faArchive}, {"file", faArchive}}));
}

TEST_F(FindFileTest, FileExistsFollowsLinks) {
  WriteFile(kit + "file", "x");
  ASSERT_EQ(symlink("missing", (kit + "dangling").c_str()), 0);
  ASSERT_EQ(symlink("file", (kit + "link").c_str()), 0);
  EXPECT_TRUE(FileExists(kit + "link"));
  // The link itself is there, but the answer is about its target, which is not.
  EXPECT_FALSE(FileExists(kit + "dangling"));
}

}  // namespace
}  // namespace pellorin
