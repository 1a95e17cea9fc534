// rpq extract never writes outside its folder, whatever a member name holds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ExtractScene.h"
#include "RunRpq.h"

namespace pellorin::test {
namespace {

// Extracts an archive holding one good name and seven bad ones, then checks that each bad name is
// refused with its reason while the good one still comes out. Refusals alone make the exit code 1.
TEST(RpqExtract, RefusesNamesThatLeaveTheFolderAndExtractsTheRest) {
  TempDir root;
  const std::string out = root / "out";
  const std::vector<Refused> refused{
      {"..\\escape1.txt", "the name has a \"..\" part"},
      {"sub\\..\\..\\escape2.txt", "the name has a \"..\" part"},
      {"\\escape3.txt", "the name is absolute (it starts with a separator)"},
      {"C:\\escape5.txt", "the name is absolute (it starts with a drive letter)"},
      {"sub\\\\escape6.txt", "the name has an empty part"},
      {"trailing\\", "the name has an empty part"},
      {".\\escape7.txt", "the name has a \".\" part"},
  };
  const RpqResult result = ExtractNamed(root / "evil.rpq", {"good\\ok.txt"}, refused, out);

  EXPECT_EQ(result.exitCode, 1);
  ExpectRefused(result, refused);
  EXPECT_NE(result.out.find("extracted 1 member(s)"), std::string::npos) << result.out;
  // The tree is taken from root, not out, so that a file climbing out by ".." would show up beside
  // it. No "sub" appears either: a refused name leaves no folder behind.
  EXPECT_EQ(Tree(root.path()), (std::set<std::string>{"evil.rpq", "out", "out/good", "out/good/ok.txt"}));
  EXPECT_EQ(ReadFile(out + "/good/ok.txt"), Text("from good\\ok.txt"));
}

}  // namespace
}  // namespace pellorin::test
