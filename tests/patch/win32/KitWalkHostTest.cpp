// Windows only: the kit's files that only the Linux build takes for its own.
#include <gtest/gtest.h>

#include "patch/KitWalk.h"
#include "patch/KitWalkFixture.h"

namespace pellorin {
namespace {

using test::KitWalkTest;
using test::ReadText;
using test::WriteFile;

TEST_F(KitWalkTest, OnlyPellorinExeIsTheProgramsOwnFile) {
  WriteFile(kit + "Pellorin.exe", "own");
  WriteFile(kit + "Pellorin", "the Linux build, another file here");
  const KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Copied(game + "Pellorin"));
  EXPECT_TRUE(report.failedCopies.empty());
  EXPECT_EQ(ReadText(game + "Pellorin"), "the Linux build, another file here");
}

}  // namespace
}  // namespace pellorin
