// The kit walk's copies under a power cut at every step of a copy and after it: the
// destination is the old file or the new one, whole, and a temporary file that the cut left
// beside it is removed by the next run that copies into that folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ChildRun.h"
#include "common/TempDir.h"
#include "patch/KitWalk.h"
#include "patch/RecordingHost.h"
#include "platform/CopyTempName.h"
#include "support/FaultInjection.h"

namespace pellorin {
namespace {

// The kit args[0] run into the installation folder args[1], then the power goes.
const test::ChildBodyRegistration runInChild("KitWalkPowerCut.Run", [](const std::vector<std::string>& args) {
  RecordingHost host;
  host.kitDir = args[0];
  host.installDir = args[1];
  RunPatchKit(host);
  PowerCutNow();
});

TEST(KitWalkPowerCut, ACopyCutAnywhereLeavesTheOldFileOrTheNewAndNoTemporaryFileForGood) {
  test::TempDir dir;
  RecordingHost host;
  host.kitDir = dir / "kit/";
  host.installDir = dir / "game/";
  const std::string oldText(3000, 'o'), newText(5000, 'n');
  test::WriteFile(dir / "kit/readme.txt", newText);
  const std::string destination = dir / "game/readme.txt";
  // Not of the copy's own naming: left alone.
  const std::string foreign = dir / "game/.readme.txt.tmp";

  ArmWriteFault({WriteFault::Kind::Count});
  test::WriteFile(destination, oldText);
  RunPatchKit(host);
  const std::uint64_t steps = StepsSinceArmed();
  DisarmWriteFault();
  ASSERT_GE(steps, 4u);  // made, written, synced, renamed

  for (const bool namesKept : {false, true}) {
    for (std::uint64_t n = 1; n <= steps + 1; ++n) {  // the last one after the copy
      SCOPED_TRACE((namesKept ? "names kept, step " : "folder as synced, step ") + std::to_string(n));
      test::WriteFile(destination, oldText);
      test::WriteFile(foreign, std::string("theirs"));
      ASSERT_EQ(test::ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 100, namesKept}, "KitWalkPowerCut.Run",
                                           {host.kitDir, host.installDir}),
                kWriteFaultExitCode);
      const std::string left = test::ReadText(destination);
      EXPECT_TRUE(left == oldText || left == newText);

      // The next run's copy into the folder sweeps it.
      RunPatchKit(host);
      EXPECT_EQ(test::ReadText(destination), newText);
      const std::vector<std::string> expected{".readme.txt.tmp", "readme.txt"};
      EXPECT_EQ(test::FolderNames(dir / "game"), expected);
    }
  }
}

TEST(KitWalkPowerCut, TheCopyTempNameIsRecognisedByItsFormOnly) {
  EXPECT_TRUE(IsCopyTempName(CopyTempName("readme.txt", 0x0123456789abcdefu)));
  EXPECT_TRUE(IsCopyTempName(".a.0000000000000000.tmp"));
  for (const char* other : {".readme.txt.tmp", "..0000000000000000.tmp", "a.0000000000000000.tmp",
                            ".a.000000000000000G.tmp", ".a.00000000000000000.tmp", ".a-0000000000000000.tmp"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(IsCopyTempName(other));
  }
}

}  // namespace
}  // namespace pellorin
