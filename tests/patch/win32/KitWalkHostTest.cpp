// Windows only: the kit's files that only the Linux build takes for its own, and the advice for a
// folder without rights.
#include <gtest/gtest.h>

#include "patch/KitWalk.h"
#include "patch/KitWalkFixture.h"
#include "patch/Messages.h"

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

// A folder that refuses new files is, on Windows, most often one where a standard user may not
// write (Program Files): the box tells the player to start the program as administrator, and
// blames neither the disk nor the kit.
TEST(KitWalkMessageTest, AFolderWithoutRightsAsksForTheProgramAsAdministrator) {
  KitWalkReport report;
  report.failedCopies = {{"C:\\Program Files\\Quiveran\\a.txt", CopyFailure::FolderReadOnly}};
  const std::string text = FailedCopiesMessage(report);
  EXPECT_NE(text.find("以系統管理員身分執行"), std::string::npos) << text;
  EXPECT_EQ(text.find(messages::kCopiesDiskFullAdvice), std::string::npos) << text;
}

}  // namespace
}  // namespace pellorin
