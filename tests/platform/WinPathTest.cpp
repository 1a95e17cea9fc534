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
  EXPECT_EQ(ExtractFileName("C:\\Games/itemspatch\\items.rpq"), "items.rpq");
  EXPECT_EQ(ExtractFileName("C:\\Games\\"), "");
  EXPECT_TRUE(EndsInSeparator("C:\\"));
  EXPECT_TRUE(EndsInSeparator("/x/"));
  EXPECT_FALSE(EndsInSeparator("C:\\Games"));
  EXPECT_FALSE(EndsInSeparator(""));
  EXPECT_EQ(WithTrailingSeparator("C:\\Games\\Quiveran"), std::string("C:\\Games\\Quiveran") + kPathSeparator);
  EXPECT_EQ(WithTrailingSeparator("C:\\Games\\"), "C:\\Games\\");
  EXPECT_EQ(WithTrailingSeparator("/games/"), "/games/");
  EXPECT_EQ(WithTrailingSeparator(""), "");
}

}  // namespace
}  // namespace pellorin
