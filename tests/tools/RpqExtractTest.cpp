// rpq extract never writes outside its folder, whatever a member name holds and whatever
// links already lie in the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every file and folder below root, as paths relative to it.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) found.insert(entry.path().lexically_relative(root).string());
  return found;
}

struct Refused {
  std::string name;
  const char* reason;
};

TEST(RpqExtract, RefusesNamesThatLeaveTheFolderAndExtractsTheRest) {
  TempDir root;
  const std::string out = root / "out";
  const std::string outside = root / "outside";
  WriteFile(outside + "/target.txt", Text("untouched"));
  MakeDirs(out);
  fs::create_directory_symlink(outside, out + "/link");
  fs::create_symlink(outside + "/target.txt", out + "/file-link.txt");

  const std::vector<Refused> refused{
      {"..\\escape1.txt", "the name has a \"..\" part"},
      {"sub\\..\\..\\escape2.txt", "the name has a \"..\" part"},
      {"\\escape3.txt", "the name is absolute (it starts with a separator)"},
      {outside + "/escape4.txt", "the name is absolute (it starts with a separator)"},
      {"C:\\escape5.txt", "the name is absolute (it starts with a drive letter)"},
      {"sub\\\\escape6.txt", "the name has an empty part"},
      {"trailing\\", "the name has an empty part"},
      {".\\escape7.txt", "the name has a \".\" part"},
  };
  ArchivePlan plan;
  plan.hashTableSize = 32;
  std::vector<std::string> names{"good\\ok.txt", "file-link.txt", "link\\escape8.txt"};
  for (const Refused& r : refused) names.push_back(r.name);
  for (const std::string& name : names) {
    ArchiveMember member;
    member.name = name;
    member.content = Text("from " + name);
    member.compressed = true;
    plan.members.push_back(member);
  }
  const std::string archive = root / "evil.rpq";
  ASSERT_TRUE(BuildArchive(plan)->WriteFile(archive));

  // Names as given: the list file holds them lowered, and an absolute host path must keep
  // its exact letters to be a real threat.
  std::vector<std::string> args{"extract", archive, "-C", out};
  args.insert(args.end(), names.begin(), names.end());
  const RpqResult result = RunRpq(args);

  EXPECT_EQ(result.exitCode, 1);
  for (const Refused& r : refused) {
    EXPECT_NE(result.err.find("member \"" + r.name + "\" not extracted: " + r.reason), std::string::npos)
        << r.name << "\n"
        << result.err;
  }
  EXPECT_NE(result.err.find("out/link\": cannot enter the folder: it is a symbolic link, which is not followed"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("extracted 2 member(s)"), std::string::npos) << result.out;
  EXPECT_EQ(Tree(root.path()), (std::set<std::string>{"evil.rpq", "out", "outside", "outside/target.txt", "out/good",
                                               "out/good/ok.txt", "out/link", "out/file-link.txt"}));
  EXPECT_EQ(ReadFile(outside + "/target.txt"), Text("untouched"));
  EXPECT_EQ(ReadFile(out + "/good/ok.txt"), Text("from good\\ok.txt"));
  // The link that stood at a member's place is replaced, not written through.
  EXPECT_FALSE(fs::is_symlink(out + "/file-link.txt"));
  EXPECT_EQ(ReadFile(out + "/file-link.txt"), Text("from file-link.txt"));
}

}  // namespace
}  // namespace pellorin::test
