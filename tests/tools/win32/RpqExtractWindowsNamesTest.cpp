// Windows only: rpq extract and the names Windows reads as something else, or as another
// member's file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/ExtractScene.h"
#include "tools/RunRpq.h"

namespace pellorin::test {
namespace {

TEST(RpqExtract, RefusesNamesWindowsWouldReadAsSomethingElse) {
  TempDir root;
  const std::string out = root / "out";
  const std::vector<Refused> refused{
      {"data\\file.txt:ads", "\"file.txt:ads\" holds a ':'"},
      {"file2.txt::$DATA", "\"file2.txt::$DATA\" holds a ':'"},
      {"trail.", "\"trail.\" ends in a dot or a space"},
      {"trail ", "\"trail \" ends in a dot or a space"},
      {"CON", "\"CON\" is a device name that Windows reserves"},
      {"sub\\nul.txt", "\"nul.txt\" is a device name that Windows reserves"},
      {"Com1.tar.gz", "\"Com1.tar.gz\" is a device name that Windows reserves"},
  };
  const RpqResult result = ExtractNamed(root / "names.rpq", {"trail", "data\\file.txt"}, refused, out);
  EXPECT_EQ(result.exitCode, 1);
  ExpectRefused(result, refused);
  EXPECT_EQ(Tree(out), (std::set<std::string>{"data", "data/file.txt", "trail"}));
  EXPECT_EQ(ReadFile(out + "/trail"), Text("from trail"));
}

TEST(RpqExtract, TwoNamesThatLandOnOneFileAreNeverWrittenOverEachOther) {
  TempDir root;
  const std::string out = root / "out";
  const std::string archive = root / "case.rpq";
  BuildNamedArchive(archive, {"Case.txt"});
  // Both names find the one member; the folder, like the archive, ignores their letter case.
  const RpqResult result = RunRpq({"extract", archive, "-C", out, "Case.txt", "CASE.TXT", "Case.txt"});
  EXPECT_EQ(result.exitCode, 1);
  ExpectRefused(result, {{"CASE.TXT", "it would land on the file of member \"Case.txt\", extracted before it"}});
  EXPECT_NE(result.out.find("extracted 2 member(s)"), std::string::npos) << result.out;
  EXPECT_EQ(Tree(out), std::set<std::string>{"Case.txt"});
}

}  // namespace
}  // namespace pellorin::test
