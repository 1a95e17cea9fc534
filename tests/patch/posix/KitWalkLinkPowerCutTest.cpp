// Linux only: a kit file whose destination is a symbolic link into another folder. The copy is
// renamed in the link's target's folder, so that is the folder whose sync makes it last: once
// the walk has returned, a power cut leaves the target new.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/FaultInjection.h"
#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "patch/KitWalkPowerCutChild.h"

namespace pellorin {
namespace {

TEST(KitWalkLinkPowerCut, ACopyThroughALinkOutlivesTheWalkInTheLinksTargetFolder) {
  test::TempDir dir;
  RecordingHost host;
  host.kitDir = dir / "kit/";
  host.installDir = dir / "game/";
  const std::string target = dir / "elsewhere/config.ini";
  test::WriteFile(host.kitDir + "config.ini", std::string("new"));
  test::MakeDirs(host.installDir);
  test::MakeDirs(dir / "elsewhere");
  std::filesystem::create_symlink("../elsewhere/config.ini", host.installDir + "config.ini");
  auto putOld = [&] { test::WriteFile(target, std::string("old")); };

  ArmWriteFault({WriteFault::Kind::Count});
  putOld();
  RunPatchKit(host);
  const std::uint64_t steps = StepsSinceArmed();
  DisarmWriteFault();

  for (std::uint64_t n = 1; n <= steps + 1; ++n) {  // the last one after the walk
    SCOPED_TRACE("step " + std::to_string(n));
    putOld();
    ASSERT_EQ(test::ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 100}, test::kKitWalkPowerCutChild,
                                         {host.kitDir, host.installDir}),
              kWriteFaultExitCode);
    const std::string left = test::ReadText(target);
    EXPECT_TRUE(left == "old" || left == "new");
    if (n == steps + 1) {
      EXPECT_EQ(left, "new");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(host.installDir + "config.ini"));
  }
}

}  // namespace
}  // namespace pellorin
