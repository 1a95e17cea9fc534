// An update made through the archive object alone, with nothing announced beforehand
// (ProtectOffers), under a power cut at every step: the journal's first sync comes before the
// first write, and each write over old bytes not saved yet saves them and syncs the journal
// first, and the archive's mark comes and goes with syncs around it, so that the archive
// opens as before or after however much of its own data the system wrote back.
#include <gtest/gtest.h>

#include "archive/ArchiveTestUtil.h"
#include "archive/RPQ.h"
#include "common/ChildRun.h"
#include "common/Compressed.h"
#include "common/FaultInjection.h"

namespace pellorin {
namespace {

using namespace test;

// Adds a member (its data goes where BeginUpdate saved the list file's), replaces both old
// ones in place, each by fewer bytes, and stamps the archive at path.
void Update(const std::string& path) {
  RPQ rpq;
  rpq.Open(path);
  rpq.BeginUpdate();
  const Bytes added = Compressed(Bytes(900, 'n'));
  rpq.UpdateFile("new.dat", added.data(), static_cast<std::uint32_t>(added.size()), 900, 1, 1, 2);
  for (const char* name : {"a.dat", "b.dat"}) {
    const Bytes stored = Compressed(Bytes(700, 'r'));
    rpq.UpdateFile(name, stored.data(), static_cast<std::uint32_t>(stored.size()), 700, 0, 1, 2);
  }
  rpq.Commit();
  rpq.SetVersion(1, 2);
}
const ChildBodyRegistration updateInChild("RPQUpdatePowerCut.Update",
                                          [](const std::vector<std::string>& args) { Update(args[0]); });

TEST(RPQUpdatePowerCut, WritesOverOldBytesNotAnnouncedAreSavedAndSyncedFirst) {
  TempDir dir;
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.members = {Member("a.dat", Pattern(800, 1), true, 1, 1), Member("b.dat", Pattern(800, 2), true, 1, 1)};
  const std::string path = BuildFile(dir, plan, "items.rpq");
  const Bytes before = ReadFile(path);

  ArmWriteFault({WriteFault::Kind::Count});
  Update(path);
  const std::uint64_t steps = StepsSinceArmed();
  DisarmWriteFault();
  const Bytes after = ReadFile(path);
  ASSERT_NE(after, before);

  // The archive's data written back whole, or but for its first write since its last sync.
  for (const bool firstWriteLost : {false, true}) {
    for (const bool namesKept : {false, true}) {
      for (std::uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE(std::string(namesKept ? "names kept" : "folder as synced") +
                     (firstWriteLost ? ", the archive's first write lost" : "") + ", step " + std::to_string(n));
        WriteFile(path, before);
        EXPECT_EQ(ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 0, namesKept, true, firstWriteLost},
                                       "RPQUpdatePowerCut.Update", {path}),
                  kWriteFaultExitCode);
        RPQ rpq;
        EXPECT_EQ(rpq.Open(path), RPQ_OK);
        rpq.Close();
        const Bytes opened = ReadFile(path);
        EXPECT_TRUE(opened == before || opened == after);
      }
    }
  }
}

}  // namespace
}  // namespace pellorin
