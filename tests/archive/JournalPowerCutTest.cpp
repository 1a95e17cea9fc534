// Setting aside a journal that another archive left, under a power cut at every step of the
// Open and after it: the archive is never written, the journal is never lost, and once Open
// has returned it lies under its set-aside name for good.
#include <gtest/gtest.h>

#include <cstdio>

#include "archive/ArchiveTestUtil.h"
#include "archive/RPQ.h"
#include "common/ChildRun.h"
#include "common/FaultInjection.h"

namespace pellorin {
namespace {

using namespace test;

// An update of the archive args[0], which the fault armed stops.
const ChildBodyRegistration updateInChild("JournalPowerCut.Update", [](const std::vector<std::string>& args) {
  RPQ rpq;
  rpq.Open(args[0]);
  rpq.BeginUpdate();
  const Bytes data(3000, 'n');
  rpq.UpdateFile("new.bin", data.data(), 3000, 3000, 0, 1, 2);
});
// An Open of the archive args[0], then the power goes.
const ChildBodyRegistration openInChild("JournalPowerCut.Open", [](const std::vector<std::string>& args) {
  RPQ rpq;
  rpq.Open(args[0]);
  PowerCutNow();
});

TEST(JournalPowerCut, AForeignJournalSetAsideStaysAsideAndIsNeverApplied) {
  TempDir dir;
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.members = {Member("a.dat", Pattern(800, 1), true, 1, 1)};
  const std::string path = BuildFile(dir, plan, "items.rpq");
  const std::string other = BuildFile(dir, plan, "other.rpq");
  const Bytes before = ReadFile(path);
  // The other archive's update, stopped dead once its journal is made.
  ASSERT_EQ(ExitCodeOfArmedChild({WriteFault::Kind::Stop, 3, 0}, "JournalPowerCut.Update", {other}), kWriteFaultExitCode);
  const Bytes journal = ReadFile(other + ".journal");

  ArmWriteFault({WriteFault::Kind::Count});
  WriteFile(path + ".journal", journal);
  {
    RPQ rpq;
    ASSERT_EQ(rpq.Open(path), RPQ_OK);
  }
  const std::uint64_t steps = StepsSinceArmed();
  DisarmWriteFault();

  for (const bool namesKept : {false, true}) {
    for (std::uint64_t n = 1; n <= steps + 1; ++n) {
      SCOPED_TRACE((namesKept ? "names kept, step " : "folder as synced, step ") + std::to_string(n));
      std::remove((path + ".journal.stale").c_str());
      WriteFile(path + ".journal", journal);
      EXPECT_EQ(ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 0, namesKept}, "JournalPowerCut.Open", {path}),
                kWriteFaultExitCode);
      EXPECT_EQ(ReadFile(path), before);
      const bool aside = FileExists(path + ".journal.stale");
      EXPECT_NE(aside, FileExists(path + ".journal"));
      EXPECT_EQ(ReadFile(path + (aside ? ".journal.stale" : ".journal")), journal);
      if (n > steps) {
        EXPECT_TRUE(aside);
      }
    }
  }
}

}  // namespace
}  // namespace pellorin
