// A patch application cut short at every write it makes: by the process ending dead (a
// killed program), by a power cut that also loses whatever was not synced, or by a write
// that fails (a full disk). Afterwards the archive, once opened, is byte for byte the
// archive from before or the one from after, and a failure is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "archive/ReadAt.h"
#include "common/ChildRun.h"
#include "common/Compressed.h"
#include "common/FaultInjection.h"
#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "patch/ApplyPatch.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"
#include "support/FileAccess.h"

namespace pellorin {
namespace {

using test::Bytes;

Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

// An archive at (1, 1) and a package at (1, 3) that adds members, replaces two in place
// (one of them twice) and replaces one by more bytes, so that it is appended; the new data
// runs well past the archive's old end.
class CrashScene {
public:
  CrashScene() {
    host.kitDir = dir / "kit" + "/";
    host.installDir = dir / "install" + "/";
    test::MakeDirs(dir / "kit/itemspatch");
    test::MakeDirs(dir / "install/sollowen/data");

    ArchivePlan plan;
    plan.hashTableSize = 16;
    plan.versionMajor = plan.versionMinor = 1;
    auto member = [](const char* name, Bytes content) {
      ArchiveMember m;
      m.name = name;
      m.content = std::move(content);
      m.compressed = true;
      m.versionMajor = m.versionMinor = 1;
      return m;
    };
    plan.members = {member("keep.txt", Noise(50, 1)), member("inplace.dat", Noise(600, 2)),
                    member("twice.dat", Noise(300, 3)), member("grow.dat", Noise(40, 4))};
    const auto image = BuildArchive(plan);
    EXPECT_TRUE(image && image->WriteFile(ArchivePath()));
    before = test::ReadFile(ArchivePath());

    const Bytes contents[] = {Noise(20, 5), Noise(200, 6), Noise(1500, 7), Noise(2500, 8), Noise(30, 9)};
    for (const Bytes& content : contents) stored.push_back(test::Compressed(content));
    auto entry = [&](const char* name, std::size_t i, std::uint32_t minor) {
      return PackageEntry{name, stored[i], 1, static_cast<std::uint32_t>(contents[i].size()), 1, minor};
    };
    // The new member first: the update's first write then goes where BeginUpdate saved the
    // old bytes.
    const PackageEntry entries[] = {entry("new.bin", 2, 2), entry("inplace.dat", 0, 2), entry("twice.dat", 1, 2),
                                    entry("grow.dat", 3, 3), entry("twice.dat", 4, 3)};
    WritePatchPackage(dir / "kit/itemspatch/", "items.rpq", 1, 3, entries);
  }

  std::string ArchivePath() const { return dir / "install/sollowen/data/items.rpq"; }
  std::string JournalPath() const { return ArchivePath() + ".journal"; }
  void Apply() { ApplyArchivePatch(host, "itemspatch"); }
  // The application, or the next Open of the archive, in a child that the fault ends; with
  // then == Then::Cut a power cut follows a successful application or an Open.
  enum class Then { Nothing, Cut };
  void ApplyInChildStoppedAt(const WriteFault& fault, Then then = Then::Nothing) const {
    EXPECT_EQ(test::ExitCodeOfArmedChild(fault, "ApplyPatchCrash.Apply",
                                         {host.kitDir, host.installDir, then == Then::Cut ? "cut" : ""}),
              kWriteFaultExitCode);
  }
  void OpenInChildStoppedAt(const WriteFault& fault, Then then = Then::Nothing) const {
    EXPECT_EQ(test::ExitCodeOfArmedChild(fault, "ApplyPatchCrash.Open", {ArchivePath(), then == Then::Cut ? "cut" : ""}),
              kWriteFaultExitCode);
  }
  void PutBack() const { test::WriteFile(ArchivePath(), before); }

  // The archive as the next Open leaves it (rolled back from a journal, if one is there). The
  // update's own journal is never taken for another file's.
  Bytes Opened() const {
    RPQ archive;
    EXPECT_EQ(archive.Open(ArchivePath()), RPQ_OK);
    archive.Close();
    EXPECT_FALSE(test::FileExists(JournalPath()));
    EXPECT_FALSE(test::FileExists(JournalPath() + ".stale"));
    return test::ReadFile(ArchivePath());
  }

  test::TempDir dir;
  RecordingHost host;
  Bytes before;
  std::vector<Bytes> stored;
};

// What a child runs: the application from the kit folder args[0] into the installation
// folder args[1], or an Open of the archive args[0]; the last argument "cut" asks for a power
// cut after an application that reported nothing, or after the Open.
const test::ChildBodyRegistration applyInChild("ApplyPatchCrash.Apply", [](const std::vector<std::string>& args) {
  RecordingHost host;
  host.kitDir = args[0];
  host.installDir = args[1];
  ApplyArchivePatch(host, "itemspatch");
  if (args[2] == "cut" && host.messages.empty()) PowerCutNow();
});
const test::ChildBodyRegistration openInChild("ApplyPatchCrash.Open", [](const std::vector<std::string>& args) {
  RPQ archive;
  archive.Open(args[0]);
  if (args[1] == "cut") PowerCutNow();
});
// What a run killed right after it took the mark away leaves, made in a child: the archive's
// own preamble written over the mark of the archive args[0] and not synced; then an Open of
// it, and the power goes.
const test::ChildBodyRegistration unmarkInChild("ApplyPatchCrash.Unmark", [](const std::vector<std::string>& args) {
  const FileHandle file = FileOpenRW(args[0].c_str(), FILE_MODE_READ_WRITE_SHARED, FILE_ATTRIBUTE_NORMAL);
  RPQPreamble preamble;
  std::array<std::uint8_t, kPreambleSize> bytes{};
  EncodePreamble(preamble, bytes);
  WriteAllAt(file, 0, bytes);
  FileCloseHandle(file);
  RPQ archive;
  archive.Open(args[0]);
  PowerCutNow();
});

// The whole application once, counting its writes and steps; leaves the archive as it was.
struct Outcome {
  Bytes after;
  std::uint64_t writes = 0;
  std::uint64_t steps = 0;
};
Outcome Complete(CrashScene& scene) {
  ArmWriteFault({WriteFault::Kind::Count});
  scene.Apply();
  Outcome outcome{test::ReadFile(scene.ArchivePath()), WritesSinceArmed(), StepsSinceArmed()};
  DisarmWriteFault();
  EXPECT_TRUE(scene.host.messages.empty());
  EXPECT_FALSE(test::FileExists(scene.JournalPath()));
  scene.PutBack();
  return outcome;
}

TEST(ApplyPatchCrash, StoppedDeadAtAnyWriteTheArchiveOpensAsBeforeOrAfter) {
  CrashScene scene;
  const Outcome complete = Complete(scene);
  ASSERT_NE(complete.after, scene.before);
  ASSERT_GE(complete.writes, 10u);  // the journal's, each member's, the tables', the header's
  struct Tear {
    const char* what;
    std::uint32_t bytes;
  };
  for (const Tear& tear : {Tear{"before the write", 0}, Tear{"a few bytes in", 5}, Tear{"all but one byte", ~0u}}) {
    for (std::uint64_t n = 1; n <= complete.writes; ++n) {
      SCOPED_TRACE(std::string(tear.what) + ", write " + std::to_string(n));
      scene.PutBack();
      scene.ApplyInChildStoppedAt({WriteFault::Kind::Stop, n, tear.bytes});
      const Bytes opened = scene.Opened();
      EXPECT_TRUE(opened == scene.before || opened == complete.after);
      // Not stamped, so the next run applies the package again.
      scene.Apply();
      EXPECT_TRUE(scene.host.messages.empty());
      EXPECT_EQ(test::ReadFile(scene.ArchivePath()), complete.after);
    }
  }
}

// The ways a file system may come back from a power cut: with the folders as they were at
// their last sync, or with their names kept; and with the unsynced data of every file lost,
// or with the archive's written back while the journal's is lost, or with the archive's
// written back but for its first write since its last sync.
struct Cut {
  const char* what;
  bool namesKept;
  bool archiveWrittenBack;
  bool archiveFirstWriteLost;
};
constexpr Cut kCuts[] = {{"folders as last synced", false, false, false},
                         {"names kept, data lost", true, false, false},
                         {"folders as last synced, the archive written back", false, true, false},
                         {"names kept, the archive written back", true, true, false},
                         {"folders as last synced, the archive's first write lost", false, false, true},
                         {"names kept, the archive's first write lost", true, false, true}};

TEST(ApplyPatchCrash, PowerCutAtAnyStepTheArchiveOpensAsBeforeOrAfter) {
  CrashScene scene;
  const Outcome complete = Complete(scene);
  ASSERT_GT(complete.steps, complete.writes);  // the syncs, the journal's making and removal
  for (const Cut& cut : kCuts) {
    for (const std::uint32_t tear : {0u, 5u}) {
      for (std::uint64_t n = 1; n <= complete.steps; ++n) {
        SCOPED_TRACE(std::string(cut.what) + ", " + std::to_string(tear) + " bytes of a write, step " + std::to_string(n));
        scene.PutBack();
        scene.ApplyInChildStoppedAt(
            {WriteFault::Kind::PowerCut, n, tear, cut.namesKept, cut.archiveWrittenBack, cut.archiveFirstWriteLost});
        const Bytes opened = scene.Opened();
        EXPECT_TRUE(opened == scene.before || opened == complete.after);
        scene.Apply();
        EXPECT_TRUE(scene.host.messages.empty());
        EXPECT_EQ(test::ReadFile(scene.ArchivePath()), complete.after);
      }
    }
  }
}

// An update that reported success is on the disk: the power going right after it loses nothing.
TEST(ApplyPatchCrash, PowerCutAfterTheUpdateKeepsItWhole) {
  CrashScene scene;
  const Outcome complete = Complete(scene);
  for (const Cut& cut : kCuts) {
    SCOPED_TRACE(cut.what);
    scene.PutBack();
    scene.ApplyInChildStoppedAt(
        {WriteFault::Kind::PowerCut, 0, 0, cut.namesKept, cut.archiveWrittenBack, cut.archiveFirstWriteLost},
        CrashScene::Then::Cut);
    EXPECT_EQ(scene.Opened(), complete.after);
  }
}

// A power cut while Open rolls an archive back: the next Open finishes the job.
TEST(ApplyPatchCrash, StoppedDeadWhileRollingBackTheNextOpenRollsBack) {
  CrashScene scene;
  const Outcome complete = Complete(scene);
  // Cut short in Commit, when every kind of record is in the journal.
  const WriteFault inCommit{WriteFault::Kind::Stop, complete.writes - 2, 0};
  scene.ApplyInChildStoppedAt(inCommit);
  ASSERT_TRUE(test::FileExists(scene.JournalPath()));
  const Bytes crashed = test::ReadFile(scene.ArchivePath());
  const Bytes journal = test::ReadFile(scene.JournalPath());
  ASSERT_NE(crashed, scene.before);

  ArmWriteFault({WriteFault::Kind::Count});
  ASSERT_EQ(scene.Opened(), scene.before);
  const std::uint64_t recoveryWrites = WritesSinceArmed();
  DisarmWriteFault();
  ASSERT_GE(recoveryWrites, 3u);  // header, list file and tables, the replaced members
  for (std::uint64_t n = 1; n <= recoveryWrites; ++n) {
    SCOPED_TRACE("recovery write " + std::to_string(n));
    test::WriteFile(scene.ArchivePath(), crashed);
    test::WriteFile(scene.JournalPath(), journal);
    scene.OpenInChildStoppedAt({WriteFault::Kind::Stop, n, 7});
    EXPECT_EQ(scene.Opened(), scene.before);
  }
}

// The same under a power cut, at every step of the rollback and after it.
TEST(ApplyPatchCrash, PowerCutWhileRollingBackTheNextOpenRollsBack) {
  CrashScene scene;
  const Outcome complete = Complete(scene);
  scene.ApplyInChildStoppedAt({WriteFault::Kind::Stop, complete.writes - 2, 0});
  const Bytes crashed = test::ReadFile(scene.ArchivePath());
  const Bytes journal = test::ReadFile(scene.JournalPath());

  ArmWriteFault({WriteFault::Kind::Count});
  ASSERT_EQ(scene.Opened(), scene.before);
  const std::uint64_t recoverySteps = StepsSinceArmed();
  DisarmWriteFault();
  for (const Cut& cut : kCuts) {
    // One step past the last: the cut comes after the Open that rolled back.
    for (std::uint64_t n = 1; n <= recoverySteps + 1; ++n) {
      SCOPED_TRACE(std::string(cut.what) + ", recovery step " + std::to_string(n));
      test::WriteFile(scene.ArchivePath(), crashed);
      test::WriteFile(scene.JournalPath(), journal);
      scene.OpenInChildStoppedAt(
          {WriteFault::Kind::PowerCut, n, 7, cut.namesKept, cut.archiveWrittenBack, cut.archiveFirstWriteLost},
          CrashScene::Then::Cut);
      // Once Open has returned, the journal's removal is on the disk too.
      if (n > recoverySteps) {
        EXPECT_FALSE(test::FileExists(scene.JournalPath()));
      }
      EXPECT_EQ(scene.Opened(), scene.before);
    }
  }
}

// A run killed between taking the mark away and syncing that: the next Open finds the update
// stamped, and puts the archive on the disk before it removes the journal; a power cut at any
// step of that Open leaves the archive as before or after, and after once the journal is gone.
TEST(ApplyPatchCrash, AnOpenThatFindsTheUpdateStampedSyncsItBeforeTheJournalGoes) {
  CrashScene scene;
  const Outcome complete = Complete(scene);
  // Stopped dead as it takes the mark away: the stamp record is in the journal.
  scene.ApplyInChildStoppedAt({WriteFault::Kind::Stop, complete.writes, 0});
  const Bytes marked = test::ReadFile(scene.ArchivePath());
  const Bytes journal = test::ReadFile(scene.JournalPath());
  ASSERT_NE(marked, complete.after);
  ASSERT_TRUE(std::equal(marked.begin() + kPreambleSize, marked.end(), complete.after.begin() + kPreambleSize,
                         complete.after.end()));
  bool removed = false;
  for (std::uint64_t n = 1; !removed && n <= 100; ++n) {
    SCOPED_TRACE("step " + std::to_string(n));
    test::WriteFile(scene.ArchivePath(), marked);
    test::WriteFile(scene.JournalPath(), journal);
    // The names kept, the archive's data as last synced.
    EXPECT_EQ(test::ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 0, true}, "ApplyPatchCrash.Unmark",
                                         {scene.ArchivePath()}),
              kWriteFaultExitCode);
    // Until the journal's removal is on the disk the update may still be rolled back; after
    // it, it is kept.
    removed = !test::FileExists(scene.JournalPath());
    const Bytes opened = scene.Opened();
    EXPECT_TRUE(opened == complete.after || (!removed && opened == scene.before));
  }
  EXPECT_TRUE(removed);
}

TEST(ApplyPatchCrash, AWriteFailingAtAnyPointLeavesTheArchiveAsBeforeAndIsReported) {
  CrashScene scene;
  const Outcome complete = Complete(scene);
  struct Case {
    const char* what;
    WriteFault::Kind kind;
  };
  // A full disk fails the rollback's own writes too: the journal then stays for the next Open.
  for (const Case& c :
       {Case{"that write only", WriteFault::Kind::Fail}, Case{"and every later one", WriteFault::Kind::FailOnward}}) {
    for (std::uint64_t n = 1; n <= complete.writes; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", write " + std::to_string(n));
      scene.PutBack();
      scene.host.messages.clear();
      scene.host.abort = false;
      ArmWriteFault({c.kind, n});
      scene.Apply();
      DisarmWriteFault();

      // The first write makes the journal (the archive was never touched); any later one
      // is the update's: both are a failed update, put back.
      EXPECT_EQ(scene.host.messages, std::vector<std::string>{std::string(messages::kArchiveWriteFailed)});
      EXPECT_TRUE(scene.host.abort);
      if (c.kind == WriteFault::Kind::Fail) {
        EXPECT_EQ(test::ReadFile(scene.ArchivePath()), scene.before);
        EXPECT_FALSE(test::FileExists(scene.JournalPath()));
      }
      EXPECT_EQ(scene.Opened(), scene.before);
    }
  }
}

}  // namespace
}  // namespace pellorin
