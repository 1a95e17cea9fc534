// Splitting and joining Windows-style path texts, the same on every host.
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <string>

namespace pellorin {
namespace {

TEST(WinPath, SplittingHelpers) {
  EXPECT_EQ(ExtractFilePath("C:\\Games\\Pellorin.exe"), "C:\\Games\\");
  EXPECT_EQ(ExtractFilePath("/kit/dir/file"), "/kit/dir/");
  EXPECT_EQ(ExtractFilePath("file"), "");
  // Either separator ends the folder part, even when one text mixes both: the last one here is a
  // backslash, so only "items.rpq" is left.
  EXPECT_EQ(ExtractFileName("C:\\Games/itemspatch\\items.rpq"), "items.rpq");
  EXPECT_EQ(ExtractFileName("C:\\Games\\"), "");
  EXPECT_TRUE(EndsInSeparator("C:\\"));
  EXPECT_TRUE(EndsInSeparator("/x/"));
  EXPECT_FALSE(EndsInSeparator("C:\\Games"));
  EXPECT_FALSE(EndsInSeparator(""));
}

TEST(WinPath, PathsBuiltOnAFolderTextTakeItsSeparator) {
  // The host's own separator, as a text to join with. It is expected only in the last two rows,
  // whose folders hold neither a separator nor a drive.
  const std::string host(1, kPathSeparator);
  struct Case {
    const char* folder;
    char separator;
    std::string withTrailing;
    std::string joined;  // with "sollowen\data/items.rpq"
    std::string chosen;
  };
  // A separator already in the folder text decides, so "C:/Games/" stays with slashes although it
  // names a drive. "D:" has none, and its drive colon selects the backslash on each host.
  const Case cases[] = {
      {"C:\\Games\\Quiveran\\", '\\', "C:\\Games\\Quiveran\\", "C:\\Games\\Quiveran\\sollowen\\data\\items.rpq",
       "C:\\Games\\Quiveran\\"},
      {"C:\\Games\\Quiveran", '\\', "C:\\Games\\Quiveran\\", "C:\\Games\\Quiveran\\sollowen\\data\\items.rpq",
       "C:\\Games\\Quiveran\\"},
      {"/games/quiveran/", '/', "/games/quiveran/", "/games/quiveran/sollowen/data/items.rpq", "/games/quiveran/"},
      {"/games/quiveran", '/', "/games/quiveran/", "/games/quiveran/sollowen/data/items.rpq", "/games/quiveran/"},
      {"C:/Games/", '/', "C:/Games/", "C:/Games/sollowen/data/items.rpq", "C:/Games/"},
      {"C:\\", '\\', "C:\\", "C:\\sollowen\\data\\items.rpq", "C:\\"},
      {"/", '/', "/", "/sollowen/data/items.rpq", "/"},
      {"D:", '\\', "D:\\", "D:\\sollowen\\data\\items.rpq", "D:\\"},
      {"Quiveran", kPathSeparator, "Quiveran" + host,
       "Quiveran" + host + "sollowen" + host + "data" + host + "items.rpq", "Quiveran" + host},
      {"", kPathSeparator, "", "sollowen" + host + "data" + host + "items.rpq", host},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(SeparatorOf(c.folder), c.separator);
    EXPECT_EQ(WithTrailingSeparator(c.folder), c.withTrailing);
    // The relative part mixes both separators on purpose: each must turn into the folder's own.
    // With "/games/quiveran", "sollowen\data/items.rpq" becomes
    // "/games/quiveran/sollowen/data/items.rpq".
    EXPECT_EQ(JoinPath(c.folder, "sollowen\\data/items.rpq"), c.joined);
    // This differs from WithTrailingSeparator only for the empty folder, which stays empty there
    // but becomes a lone separator here.
    EXPECT_EQ(ChosenFolderText(c.folder), c.chosen);
  }
}

}  // namespace
}  // namespace pellorin
