// Two runs applying packages to one archive, in two processes: the first (this one) stalls
// at each point between its Open and its last write while the second (a child) runs whole.
// The archive comes out as one of the two packages applied whole, or untouched; a run that
// was refused says the archive is in use, and no run reports an update that is not there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "common/ChildRun.h"
#include "common/Compressed.h"
#include "common/RecordingHost.h"
#include "common/StallingEvents.h"
#include "common/TempDir.h"
#include "patch/ApplyPatch.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"

namespace pellorin {
namespace {

using test::Bytes;

// What a run reported (the second run's exit status).
enum Reported { kUpdated = 0, kInUse = 1, kOther = 2 };

int ReportOf(const RecordingHost& host) {
  if (host.messages.empty()) return kUpdated;
  return host.messages == std::vector<std::string>{std::string(messages::kArchiveInUse)} ? kInUse : kOther;
}

// The second run: the kit folder args[0] applied to the installation folder args[1].
const test::ChildBodyRegistration secondRun("ApplyPatchRace.Run", [](const std::vector<std::string>& args) {
  RecordingHost host;
  host.kitDir = args[0];
  host.installDir = args[1];
  ApplyArchivePatch(host, "itemspatch");
  std::_Exit(ReportOf(host));
});

// Where the first run stalls: there the second run goes from start to end in a child.
struct Stall {
  std::vector<std::string> secondRun;  // its arguments
  int* secondReport = nullptr;
  void Now() const {
    *secondReport = test::ExitCodeOfArmedChild({WriteFault::Kind::Count}, "ApplyPatchRace.Run", secondRun);
  }
};

// A host that stalls when the run shows the archive's path: after Open, before the index
// is loaded and the update begins.
class StallingHost : public RecordingHost {
public:
  const Stall* stall = nullptr;
  void SetProgressText(const std::string& text) override {
    RecordingHost::SetProgressText(text);
    if (stall != nullptr) stall->Now();
  }
};

class RaceScene {
public:
  RaceScene() {
    test::MakeDirs(dir / "install/sollowen/data");
    ArchivePlan plan;
    plan.hashTableSize = 16;
    plan.versionMajor = plan.versionMinor = 1;
    for (const char* name : {"a.txt", "b.txt"}) {
      ArchiveMember m;
      m.name = name;
      m.content = Bytes(300, static_cast<std::uint8_t>(name[0]));
      m.compressed = true;
      m.versionMajor = m.versionMinor = 1;
      plan.members.push_back(m);
    }
    const auto image = BuildArchive(plan);
    EXPECT_TRUE(image && image->WriteFile(ArchivePath()));
    before = test::ReadFile(ArchivePath());
    // Two packages that differ in every member they write.
    WritePackage("kitP", 3, 'p');
    WritePackage("kitQ", 4, 'q');
  }

  std::string ArchivePath() const { return dir / "install/sollowen/data/items.rpq"; }
  void PutBack() const { test::WriteFile(ArchivePath(), before); }
  std::string KitDir(const std::string& kit) const { return dir / kit + "/"; }
  std::string InstallDir() const { return dir / "install/"; }
  void Run(StallingHost& host, const std::string& kit) const {
    host.kitDir = KitDir(kit);
    host.installDir = InstallDir();
    ApplyArchivePatch(host, "itemspatch");
  }
  Bytes Opened() const {
    RPQ archive;
    EXPECT_EQ(archive.Open(ArchivePath()), RPQ_OK);
    archive.Close();
    return test::ReadFile(ArchivePath());
  }

  test::TempDir dir;
  Bytes before;

private:
  void WritePackage(const std::string& kit, std::uint32_t minor, std::uint8_t fill) {
    test::MakeDirs(dir / kit + "/itemspatch");
    const Bytes content(900, fill), added(2000, fill);
    stored_.push_back(test::Compressed(content));
    stored_.push_back(test::Compressed(added));
    const std::size_t at = stored_.size() - 2;
    const PackageEntry entries[] = {{"new.bin", stored_[at + 1], 1, 2000, 1, minor},
                                    {"a.txt", stored_[at], 1, 900, 1, minor}};
    WritePatchPackage(dir / kit + "/itemspatch/", "items.rpq", 1, minor, entries);
  }
  std::vector<Bytes> stored_;
};

TEST(ApplyPatchRace, ASecondRunWhileTheFirstStallsLeavesOnePackageWholeOrNone) {
  RaceScene scene;
  StallingHost alone;
  scene.Run(alone, "kitP");
  ASSERT_EQ(ReportOf(alone), kUpdated);
  const Bytes afterP = test::ReadFile(scene.ArchivePath());
  scene.PutBack();
  scene.Run(alone, "kitQ");
  const Bytes afterQ = test::ReadFile(scene.ArchivePath());
  ASSERT_NE(afterP, afterQ);

  // The steps of a whole run, counted by a stall that never comes.
  scene.PutBack();
  test::StallingEvents counter(test::StallOn::Change, 0, [] {});
  {
    const test::InstalledEvents installed(counter);
    scene.Run(alone, "kitP");
  }
  const std::uint64_t steps = counter.steps;
  ASSERT_GE(steps, 6u);

  // Point 0 is the host's (after Open); 1 to steps are the file steps of the update.
  for (std::uint64_t point = 0; point <= steps; ++point) {
    SCOPED_TRACE("first run stalled at point " + std::to_string(point));
    scene.PutBack();
    int second = -1;
    const Stall stall{{scene.KitDir("kitQ"), scene.InstallDir()}, &second};
    StallingHost host;
    test::StallingEvents events(test::StallOn::Change, point, [&stall] { stall.Now(); });
    if (point == 0) host.stall = &stall;
    {
      const test::InstalledEvents installed(events);
      scene.Run(host, "kitP");
    }
    const int firstReport = ReportOf(host);
    ASSERT_NE(second, -1) << "the second run did not run to its end";

    EXPECT_NE(firstReport, kOther);
    EXPECT_NE(second, kOther);
    EXPECT_FALSE(firstReport == kUpdated && second == kUpdated);
    const Bytes opened = scene.Opened();
    if (firstReport == kUpdated) EXPECT_EQ(opened, afterP);
    else if (second == kUpdated) EXPECT_EQ(opened, afterQ);
    else EXPECT_EQ(opened, scene.before);
  }
}

}  // namespace
}  // namespace pellorin
