// Linux only: kit names that a Windows volume cannot hold side by side or at all: names that
// differ only in letter case, names with a backslash; and the dot that hides a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/KitWalk.h"
#include "patch/KitWalkFixture.h"

namespace pellorin {
namespace {

using test::FileExists;
using test::KitWalkTest;
using test::MakeDirs;
using test::ReadText;
using test::WriteFile;

TEST_F(KitWalkTest, NamesThatDifferOnlyInLetterCaseAreClassifiedApart) {
  WriteFile(kit + "Pellorin.exe", "own");
  WriteFile(kit + "Pellorin", "the Linux build's own file, passed over here only");
  WriteFile(kit + "pellorin.exe", "copy in other case");
  for (const char* plain : {"itemsPatch", "PATCH", "patch"}) {
    WriteFile(kit + plain + "/f.txt", plain);
    MakeDirs(game + plain);
  }
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(InGameFolder("itemsPatch", "f.txt")), Copied(InGameFolder("PATCH", "f.txt")),
                               Copied(InGameFolder("patch", "f.txt")), Copied(game + "pellorin.exe")}));
  EXPECT_TRUE(report.failedCopies.empty());
  EXPECT_FALSE(FileExists(game + "Pellorin.exe"));
  EXPECT_FALSE(FileExists(game + "Pellorin"));
  EXPECT_EQ(ReadText(game + "pellorin.exe"), "copy in other case");
  EXPECT_EQ(ReadText(game + "PATCH/f.txt"), "PATCH");
  EXPECT_FALSE(host.abort);
}

TEST_F(KitWalkTest, NamesWithADotAreHidden) {
  WriteFile(kit + ".hidden", "x");
  WriteFile(kit + ".config/f.txt", "x");
  MakeDirs(kit + ".hiddenpatch");  // applied, it would stop the run with a message
  WriteFile(kit + "data/.hidden", "hidden in a plain folder");
  MakeDirs(game + "data");
  MakeDirs(game + ".config");
  RunPatchKit(host);
  EXPECT_EQ(host.events, Copied(InGameFolder("data", ".hidden")));
  EXPECT_FALSE(FileExists(game + ".hidden"));
  EXPECT_FALSE(FileExists(game + ".config/f.txt"));
  EXPECT_FALSE(host.abort);
}

TEST_F(KitWalkTest, NamesWithABackslashAreRefusedAndCounted) {
  // Each would be read as a path into another folder, the first even out of the game's.
  WriteFile(kit + "x\\..\\..\\escape.txt", "x");
  WriteFile(kit + "sub\\file.txt", "x");
  WriteFile(kit + "data/in\\side.txt", "x");
  WriteFile(kit + "data/ok.txt", "ok");
  WriteFile(kit + "data\\x/f.txt", "x");
  WriteFile(kit + "x\\..\\itemspatch/items.rpq", "x");
  MakeDirs(game + "data");
  MakeDirs(game + "sub");
  KitWalkReport report = RunPatchKit(host);
  const auto refused = [](const std::string& destination) { return FailedCopy{destination, CopyFailure::Other}; };
  EXPECT_EQ(report.failedCopies,
            (std::vector<FailedCopy>{refused(game + "data/in\\side.txt"), refused(game + "data\\x"),
                                     refused(game + "sub\\file.txt"), refused(game + "x\\..\\..\\escape.txt"),
                                     refused(game + "x\\..\\itemspatch")}));
  EXPECT_EQ(host.events, Copied(game + "data/ok.txt"));
  EXPECT_FALSE(FileExists(game + "sub/file.txt"));
  EXPECT_FALSE(FileExists(dir / "escape.txt"));
  EXPECT_FALSE(host.abort);
}

}  // namespace
}  // namespace pellorin
