// Writing an archive over an old one (rpq create) under a power cut at every step and after
// it, with and without the old one's journal beside it: the file is the old archive or the
// new one, whole, and once the write has returned the new one, without the old journal.
#include <gtest/gtest.h>

#include "archive/ArchiveTestUtil.h"
#include "common/ChildRun.h"
#include "support/FaultInjection.h"

namespace pellorin {
namespace {

using namespace test;

ArchiveImage Image(bool newOne) {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  if (newOne) plan.members = {Member("new.dat", Pattern(5000, 2), true), Member("two.dat", Pattern(700, 3))};
  else plan.members = {Member("old.dat", Pattern(3000, 1), true)};
  return Build(plan);
}

// The new archive written over args[0], then the power goes.
const ChildBodyRegistration writeInChild("ArchiveBuilderPowerCut.Write", [](const std::vector<std::string>& args) {
  Image(true).WriteFile(args[0]);
  PowerCutNow();
});

TEST(ArchiveBuilderPowerCut, TheFileIsTheOldArchiveOrTheNewOne) {
  TempDir dir;
  const std::string path = dir / "items.rpq";
  const ArchiveImage oldImage = Image(false);
  const ArchiveImage newImage = Image(true);

  for (const bool withJournal : {false, true}) {
    auto putBack = [&] {
      ASSERT_TRUE(oldImage.WriteFile(path));
      if (withJournal) WriteFile(path + ".journal", B("the old archive's"));
    };
    putBack();
    ArmWriteFault({WriteFault::Kind::Count});
    ASSERT_TRUE(newImage.WriteFile(path));
    const std::uint64_t steps = StepsSinceArmed();
    DisarmWriteFault();

    for (const bool namesKept : {false, true}) {
      for (std::uint64_t n = 1; n <= steps + 1; ++n) {  // the last one after the write
        SCOPED_TRACE(std::string(withJournal ? "journal beside, " : "") + (namesKept ? "names kept, " : "") +
                     "step " + std::to_string(n));
        putBack();
        ASSERT_EQ(ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 9, namesKept}, "ArchiveBuilderPowerCut.Write",
                                       {path}),
                  kWriteFaultExitCode);
        const Bytes left = ReadFile(path);
        EXPECT_TRUE(left == oldImage.Bytes() || left == newImage.Bytes());
        if (n > steps) {
          EXPECT_EQ(left, newImage.Bytes());
          EXPECT_FALSE(FileExists(path + ".journal"));
        }
      }
    }
  }
}

}  // namespace
}  // namespace pellorin
