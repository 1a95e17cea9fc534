/*
 * Checks wildcard matching and then the directory search: the order of its results, their
 * attributes, what the mask keeps out and what the calls return when nothing is left. Tests that
 * need only the result use Search and Names; those about the state of a search drive a TSearchRec
 * themselves.
 */
#include "platform/FindFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FindFileSearch.h"
#include "common/FileAttributes.h"
#include "common/TempDir.h"
#include "platform/Wildcard.h"

namespace pellorin {
namespace {

using test::Found;
using test::MakeDirs;
using test::Names;
using test::Search;
using test::TempDir;
using test::WriteFile;

TEST(Wildcard, MatchesLikeWindows) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "*.*" takes names without a dot, but the dot in "*.rpq" must be there. A ? takes exactly one
  // character: in "tems.rpq" it uses up the t, and "ems" cannot match "tem". For "a.rpq.rpq" the
  // star has to reach past the first ".rpq".
  const Case cases[] = {
      {"*.*", "readme", true},
      {"*.*", ".hidden", true},
      {"*.*", "a.b.c", true},
      {"*.rpq", "items.rpq", true},
      {"*.rpq", "ITEMS.RPQ", true},
      {"*.rpq", "items.rpqx", false},
      {"*.rpq", "items.rp", false},
      {"*.rpq", ".rpq", true},
      {"*.rpq", "a.rpq.rpq", true},
      {"?tem*.RPQ", "items.rpq", true},
      {"?tem*.RPQ", "tems.rpq", false},
      {"*", "", true},
      {"a*b*c", "aXXbYYbc", true},
      {"a*b*c", "aXXbYYb", false},
      {"x", "X", true},
      {"\xE6\x9B\xB4*", "\xE6\x9B\xB4\xE6\x96\xB0.txt", true},  // only ASCII letters fold
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class FindFileTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string kit = dir / "kit/";
};

TEST_F(FindFileTest, DotEntriesFirstThenUpperCasedOrdinalOrder) {
  // Written out of order, so the sorting has to come from the search. Compared in upper case,
  // cpatch (C, 0x43) precedes Zeta (Z, 0x5A); by raw bytes it would follow.
  for (const char* name : {"b.txt", "A.txt", "_x", "Zeta", "[1]"}) WriteFile(kit + name, "x");
  MakeDirs(kit + "cpatch");
  // '_' (0x5F) and '[' (0x5B) sort after the upper-case letters but before lower case would.
  EXPECT_EQ(Names(Search(kit + "*.*", faDirectory)),
            (std::vector<std::string>{".", "..", "A.txt", "b.txt", "cpatch", "Zeta", "[1]", "_x"}));
}

TEST_F(FindFileTest, AttributesFromTheHost) {
  WriteFile(kit + "plain", "abc");
  WriteFile(kit + "locked", "abc");
  test::SetReadOnly(kit + "locked");
  MakeDirs(kit + "folder");
  // This mask lacks none of the bits expected here, so the list shows what the host reports:
  // faArchive on a plain file, with faReadOnly added once it is locked.
  EXPECT_EQ(Search(kit + "*.*", 0xFF), (std::vector<Found>{{".", faDirectory},
                                                           {"..", faDirectory},
                                                           {"folder", faDirectory},
                                                           {"locked", faReadOnly | faArchive},
                                                           {"plain", faArchive}}));
  // Found leaves out the size, so this takes a record of its own. Mask 0 still finds the file
  // although it carries faArchive: that bit keeps nothing out.
  TSearchRec rec;
  ASSERT_EQ(FindFirst(kit + "plain", 0, rec), 0);
  EXPECT_EQ(rec.Size, 3u);
}

TEST_F(FindFileTest, MaskPassesOverEntriesWithBitsItLacks) {
  WriteFile(kit + "file", "x");
  WriteFile(kit + "hidden", "x");
  WriteFile(kit + "system", "x");
  MakeDirs(kit + "folder");
  MakeDirs(kit + "hiddenfolder");
  // The first call also finds out whether the file system can store the bits at all; the two after
  // it rely on that answer.
  if (!test::SetAttributeBits(kit + "system", faSysFile | faArchive))
    GTEST_SKIP() << "no user extended attributes here";
  test::SetAttributeBits(kit + "hidden", faHidden | faArchive);
  // This entry has both faDirectory and faHidden. Each mask below lacks at least one of them, so
  // it is never listed.
  test::SetAttributeBits(kit + "hiddenfolder", faHidden);
  // The kit search: folders and files, but nothing hidden or system.
  EXPECT_EQ(Names(Search(kit + "*.*", faDirectory)), (std::vector<std::string>{".", "..", "file", "folder"}));
  // The plain folder search: files only, hidden and system ones included.
  EXPECT_EQ(Names(Search(kit + "*.*", faReadOnly | faHidden | faSysFile)),
            (std::vector<std::string>{"file", "hidden", "system"}));
  EXPECT_EQ(Names(Search(kit + "*.*", 0)), (std::vector<std::string>{"file"}));
}

TEST_F(FindFileTest, PatternsAndFoldersWithoutRegardToCase) {
  WriteFile(kit + "ItemsPatch/Items.RPQ", "x");
  WriteFile(kit + "ItemsPatch/00000001.pb", "x");
  WriteFile(kit + "ItemsPatch/readme", "x");
  EXPECT_EQ(Names(Search(kit + "itemspatch\\*.rpq", faReadOnly | faHidden | faSysFile)),
            (std::vector<std::string>{"Items.RPQ"}));
  EXPECT_EQ(Names(Search(kit + "ITEMSPATCH/*.*", 0)), (std::vector<std::string>{"00000001.pb", "Items.RPQ", "readme"}));
}

TEST_F(FindFileTest, NothingFound) {
  // Without the folder, the first search would give kFindNoFolder instead of kFindNoMatch.
  MakeDirs(kit);
  TSearchRec rec;
  EXPECT_EQ(FindFirst(kit + "*.rpq", 0, rec), kFindNoMatch);
  EXPECT_EQ(FindNext(rec), kFindNoMore);
  EXPECT_EQ(FindFirst(kit + "missing\\*.*", faDirectory, rec), kFindNoFolder);
  WriteFile(kit + "file", "x");
  // A file standing where the folder should be counts as no folder.
  EXPECT_EQ(FindFirst(kit + "file\\*.*", faDirectory, rec), kFindNoFolder);
}

TEST_F(FindFileTest, ANewSearchReplacesTheOldAndCloseEndsIt) {
  WriteFile(kit + "a", "x");
  WriteFile(kit + "b", "x");
  TSearchRec rec;
  ASSERT_EQ(FindFirst(kit + "*.*", 0, rec), 0);
  // Starts over on the same record without a FindClose. The first search still had "b" to give, so
  // a FindNext that went on with it would succeed below.
  ASSERT_EQ(FindFirst(kit + "b", 0, rec), 0);
  EXPECT_EQ(rec.Name, "b");
  EXPECT_EQ(FindNext(rec), kFindNoMore);
  ASSERT_EQ(FindFirst(kit + "*.*", 0, rec), 0);
  FindClose(rec);
  EXPECT_EQ(FindNext(rec), kFindNoMore);
  // Closing a search that is already closed must do no harm.
  FindClose(rec);
}

TEST_F(FindFileTest, FileExistsOnlyForFiles) {
  WriteFile(kit + "file", "x");
  MakeDirs(kit + "folder");
  EXPECT_TRUE(FileExists(kit + "file"));
  EXPECT_TRUE(FileExists(kit + "FILE"));
  EXPECT_FALSE(FileExists(kit + "folder"));
  EXPECT_FALSE(FileExists(kit + "missing"));
  // A trailing backslash names a folder, so the answer is no although the file exists.
  EXPECT_FALSE(FileExists(kit + "file\\"));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace pellorin
