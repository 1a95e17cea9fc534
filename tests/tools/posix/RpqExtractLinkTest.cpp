// Linux only: rpq extract and the symbolic links that already lie in its folder, and a member
// named by an absolute host path.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/ExtractScene.h"
#include "tools/RunRpq.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

TEST(RpqExtract, NeverWritesThroughALink) {
  TempDir root;
  const std::string out = root / "out";
  const std::string outside = root / "outside";
  WriteFile(outside + "/target.txt", Text("untouched"));
  MakeDirs(out);
  fs::create_directory_symlink(outside, out + "/link");
  fs::create_symlink(outside + "/target.txt", out + "/file-link.txt");
  // An absolute host path must keep its exact letters to be a real threat: the list file
  // holds names lowered, so the names are given.
  const std::vector<Refused> refused{{outside + "/escape4.txt", "the name is absolute (it starts with a separator)"}};
  const RpqResult result = ExtractNamed(root / "evil.rpq", {"file-link.txt", "link\\escape8.txt"}, refused, out);

  EXPECT_EQ(result.exitCode, 1);
  ExpectRefused(result, refused);
  EXPECT_NE(result.err.find("out/link\": cannot enter the folder: it is a symbolic link, which is not followed"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("extracted 1 member(s)"), std::string::npos) << result.out;
  EXPECT_EQ(Tree(root.path()),
            (std::set<std::string>{"evil.rpq", "out", "outside", "outside/target.txt", "out/link", "out/file-link.txt"}));
  EXPECT_EQ(ReadFile(outside + "/target.txt"), Text("untouched"));
  // The link that stood at a member's place is replaced, not written through.
  EXPECT_FALSE(fs::is_symlink(out + "/file-link.txt"));
  EXPECT_EQ(ReadFile(out + "/file-link.txt"), Text("from file-link.txt"));
}

}  // namespace
}  // namespace pellorin::test
