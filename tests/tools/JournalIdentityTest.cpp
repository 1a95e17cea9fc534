// A journal applies only to the archive it was made for. A reinstalled archive, a case twin's
// journal and another archive's journal copied in are each opened by the patch application
// and by rpq verify: the archive comes out byte for byte as it was, a journal of another
// file is set aside whole (never applied, never removed), and a twin's stays for its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"
#include "archive/JournalTestUtil.h"
#include "archive/RPQ.h"
#include "common/ChildRun.h"
#include "common/Compressed.h"
#include "common/FaultInjection.h"
#include "common/RecordingHost.h"
#include "patch/ApplyPatch.h"
#include "patch/PackageWriter.h"
#include "support/FileLifecycle.h"

namespace pellorin::test {
namespace {

// Members of 400 bytes of one fill each; the second of fill `second` when given.
ArchivePlan PlanOf(std::uint8_t fill, std::size_t members, std::optional<std::uint8_t> second = std::nullopt) {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.versionMajor = plan.versionMinor = 1;
  for (std::size_t i = 0; i < members; ++i) {
    ArchiveMember member;
    member.name = "m" + std::to_string(i) + ".dat";
    member.content = Bytes(400, i == 1 && second ? *second : static_cast<std::uint8_t>(fill + i));
    member.compressed = true;
    member.versionMajor = member.versionMinor = 1;
    plan.members.push_back(member);
  }
  return plan;
}

// An update of the archive at path cut short (its first member replaced in place, a member
// added): the archive and the journal as it left them. The archive is put back afterwards.
struct CutShort {
  Bytes archive, journal;
};
CutShort UpdateCutShort(const std::string& path) {
  RPQ rpq;
  EXPECT_EQ(rpq.Open(path), RPQ_OK);
  EXPECT_GT(rpq.BeginUpdate(), 0);
  const Bytes small = Compressed(Bytes(10, 'x')), added = Compressed(Bytes(900, 'y'));
  EXPECT_EQ(rpq.UpdateFile("m0.dat", small.data(), static_cast<std::uint32_t>(small.size()), 10, 1, 1, 2), RPQ_OK);
  EXPECT_EQ(rpq.UpdateFile("new.dat", added.data(), static_cast<std::uint32_t>(added.size()), 900, 1, 1, 2), RPQ_OK);
  return {ReadFile(path), ReadFile(path + ".journal")};
}

class Scene {
public:
  Scene() {
    MakeDirs(Folder());
    WriteFile(dir / "kit/itemspatch/.keep", std::string());
    // A package that is not newer: the application opens the archive and leaves it.
    WritePatchPackage(dir / "kit/itemspatch/", "items.rpq", 1, 1, {});
  }
  std::string Folder() const { return dir / "install/sollowen/data/"; }
  std::string Path() const { return Folder() + "items.rpq"; }
  std::string InstallDir() const { return dir / "install/"; }
  void Apply() {
    RecordingHost host;
    host.kitDir = dir / "kit/";
    host.installDir = InstallDir();
    ApplyArchivePatch(host, "itemspatch");
    EXPECT_TRUE(host.messages.empty());
  }
  TempDir dir;
};

// The patch application of the kit args[0] into the installation folder args[1], in a child
// that the armed fault stops.
const ChildBodyRegistration updateInChild("JournalIdentity.Update", [](const std::vector<std::string>& args) {
  RecordingHost host;
  host.kitDir = args[0];
  host.installDir = args[1];
  ApplyArchivePatch(host, "itemspatch");
});

struct Case {
  const char* what;
  // Lays out the folder; returns what the archive must hold after it is opened.
  std::function<Bytes(Scene&)> prepare;
  bool setAside;  // the journal beside it is another file's
};

Bytes Write(const std::string& path, const ArchivePlan& plan) {
  const Bytes bytes = BuildArchive(plan)->Bytes();
  WriteFile(path, bytes);
  return bytes;
}

const Case kCases[] = {
    {"an archive reinstalled in place beside its old journal",
     [](Scene& s) {
       Write(s.Path(), PlanOf('a', 2));
       const CutShort cut = UpdateCutShort(s.Path());
       WriteFile(s.Path() + ".journal", cut.journal);
       return Write(s.Path(), PlanOf('b', 3));  // the same file, new bytes, not shorter
     },
     true},
    {"an archive reinstalled as a new file beside its old journal",
     [](Scene& s) {
       Write(s.Path(), PlanOf('a', 2));
       const CutShort cut = UpdateCutShort(s.Path());
       WriteFile(s.Path() + ".journal", cut.journal);
       const Bytes again = Write(s.Folder() + "copy.rpq", PlanOf('a', 2));
       std::filesystem::rename(s.Folder() + "copy.rpq", s.Path());
       return again;
     },
     true},
    {"another archive's journal copied in",
     [](Scene& s) {
       Write(s.Folder() + "other.rpq", PlanOf('a', 3));
       WriteFile(s.Path() + ".journal", UpdateCutShort(s.Folder() + "other.rpq").journal);
       return Write(s.Path(), PlanOf('a', 2));
     },
     true},
    {"a case twin cut short in its update",
     [](Scene& s) {
       const std::string twin = s.Folder() + "Items.rpq";
       Write(twin, PlanOf('c', 2));
       const CutShort cut = UpdateCutShort(twin);
       WriteFile(twin, cut.archive);
       WriteFile(twin + ".journal", cut.journal);
       return Write(s.Path(), PlanOf('a', 2));
     },
     false},
};

// A folder that finds a name in any letter case (Windows) can hold no case twin.
bool TellsCaseApart(const Scene& scene) {
  WriteFile(scene.Folder() + "Case.probe", std::string());
  const bool apart = !FileExists(scene.Folder() + "case.probe");
  std::filesystem::remove(scene.Folder() + "Case.probe");
  return apart;
}

TEST(JournalIdentity, AJournalOfAnotherFileIsSetAsideAndTheArchiveComesOutAsItWas) {
  for (const Case& c : kCases) {
    for (const bool byRpq : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (byRpq ? ", rpq verify" : ", patch application"));
      Scene scene;
      if (!c.setAside && !TellsCaseApart(scene)) continue;
      const Bytes expected = c.prepare(scene);
      const std::string journal = scene.Path() + ".journal";
      const std::string twinJournal = scene.Folder() + "Items.rpq.journal";
      const Bytes left = ReadFile(c.setAside ? journal : twinJournal);
      RpqResult verified;
      if (byRpq) verified = RunRpq({"verify", scene.Path()});
      else scene.Apply();

      EXPECT_EQ(ReadFile(scene.Path()), expected);
      EXPECT_FALSE(FileExists(journal));
      if (c.setAside) {
        EXPECT_EQ(ReadFile(journal + ".stale"), left);
        if (byRpq) {
          EXPECT_EQ(verified.exitCode, 1);
          EXPECT_NE(verified.out.find("set aside as \"" + Shown(journal) + ".stale\""), std::string::npos);
        }
      } else {
        // The twin's journal is its own: untouched, and its archive rolls back from it.
        EXPECT_EQ(ReadFile(twinJournal), left);
        if (byRpq) {
          EXPECT_EQ(verified.exitCode, 0);
        }
        const std::string twin = scene.Folder() + "Items.rpq";
        RPQ rpq;
        ASSERT_EQ(rpq.Open(twin), RPQ_OK);
        EXPECT_EQ(ReadFile(twin), BuildArchive(PlanOf('c', 2))->Bytes());
      }
    }
  }
}

}  // namespace
}  // namespace pellorin::test

namespace pellorin::test {
namespace {

// The update of the reinstall rows: to (1, 2), the first member replaced in place by fewer
// bytes, so that the journal's records cover the first bytes after the header, and a member
// added.
struct Reinstall {
  Scene scene;
  std::string updateKit = scene.dir / "update/";
  Bytes before = BuildArchive(PlanOf('a', 2))->Bytes();
  Bytes after;  // the update run to its end
  std::uint64_t writes = 0;
  Reinstall() {
    const Bytes small = Compressed(Bytes(10, 'x')), added = Compressed(Bytes(900, 'y'));
    const PackageEntry entries[] = {{"m0.dat", small, 1, 10, 1, 2}, {"new.dat", added, 1, 900, 1, 2}};
    MakeDirs(updateKit + "itemspatch");
    WritePatchPackage(updateKit + "itemspatch/", "items.rpq", 1, 2, entries);
    WriteFile(scene.Path(), before);
    ArmWriteFault({WriteFault::Kind::Count});
    RecordingHost host;
    host.kitDir = updateKit;
    host.installDir = scene.InstallDir();
    ApplyArchivePatch(host, "itemspatch");
    writes = WritesSinceArmed();
    DisarmWriteFault();
    EXPECT_TRUE(host.messages.empty());
    after = ReadFile(scene.Path());
  }
  // The archive and the journal as the update stopped dead at write `at` leaves them.
  CutShort StoppedAt(std::uint64_t at) {
    WriteFile(scene.Path(), before);
    EXPECT_EQ(
        ExitCodeOfArmedChild({WriteFault::Kind::Stop, at, 0}, "JournalIdentity.Update", {updateKit, scene.InstallDir()}),
        kWriteFaultExitCode);
    return {ReadFile(scene.Path()), ReadFile(scene.Path() + ".journal")};
  }
};

std::uint64_t IdentityOf(const std::string& path) {
  const FileHandle file = FileOpenRW(path.c_str(), FILE_MODE_READ_WRITE_SHARED, FILE_ATTRIBUTE_NORMAL);
  std::uint64_t identity = 0;
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FileIdentity(file, identity));
  FileCloseHandle(file);
  return identity;
}

enum class Content { NewVersion, SameFirstBytes, OldVersion };
enum class Placement { OverTheFile, AnewSameIdentity, AnewNewIdentity };

struct ReinstallRow {
  const char* what;
  Content content;
  Placement placement;
  bool removedCutAmongMembers;  // else set aside
  bool removedCutAfterStamp;
};

// The journal is removed when the file copied in begins as the update found the archive, or
// as it stamped it (the journal knows that stamp only once it has got that far), and has the
// journal's file identity; it is set aside otherwise.
const ReinstallRow kReinstallRows[] = {
    {"the new version copied over the file", Content::NewVersion, Placement::OverTheFile, false, true},
    {"the new version copied anew, the identity taken again", Content::NewVersion, Placement::AnewSameIdentity, false,
     true},
    {"the new version copied anew", Content::NewVersion, Placement::AnewNewIdentity, false, false},
    {"an archive of the same first bytes copied over the file", Content::SameFirstBytes, Placement::OverTheFile, true,
     true},
    {"an archive of the same first bytes copied anew, the identity taken again", Content::SameFirstBytes,
     Placement::AnewSameIdentity, true, true},
    {"an archive of the same first bytes copied anew", Content::SameFirstBytes, Placement::AnewNewIdentity, false, false},
    {"the old version copied back over the file", Content::OldVersion, Placement::OverTheFile, true, true},
    {"the old version copied back anew, the identity taken again", Content::OldVersion, Placement::AnewSameIdentity,
     true, true},
    {"the old version copied back anew", Content::OldVersion, Placement::AnewNewIdentity, false, false},
};

// Puts bytes in the archive's place as the row says, beside the journal the cut left.
void PutInPlace(const std::string& path, const Bytes& bytes, Placement placement, const Bytes& journal) {
  switch (placement) {
    case Placement::OverTheFile:
      WriteFile(path, bytes);  // the same file, cut to nothing and written again
      WriteFile(path + ".journal", journal);
      break;
    case Placement::AnewSameIdentity:
      std::filesystem::remove(path);
      WriteFile(path, bytes);
      // A file system may give the removed file's identity to the next file it makes; as that
      // cannot be forced, the journal is made as if the old file had had the new one's.
      WriteFile(path + ".journal", JournalWithFileId(journal, IdentityOf(path)));
      break;
    case Placement::AnewNewIdentity:
      // Made beside it and renamed over it: both files exist at once, so the identities differ.
      WriteFile(path + ".new", bytes);
      std::filesystem::rename(path + ".new", path);
      WriteFile(path + ".journal", journal);
      break;
  }
}

// An update stopped dead among its members or after its stamp record, then a file put in
// the archive's place: that file comes out byte for byte as it was put there, by the patch
// application and by rpq verify alike.
TEST(JournalIdentity, AFilePutInPlaceOfAnArchiveCutShortIsNeverRolledInto) {
  Reinstall reinstall;
  // The old archive but for the second member's bytes: the same head and first member.
  const ArchiveImage same = *BuildArchive(PlanOf('a', 2, 'z'));
  const Bytes sameFirstBytes = same.Bytes();
  ASSERT_EQ(sameFirstBytes.size(), reinstall.before.size());
  const auto difference = std::mismatch(sameFirstBytes.begin(), sameFirstBytes.end(), reinstall.before.begin()).first;
  ASSERT_GE(difference - sameFirstBytes.begin(), same.blockRing[1].fileOffset);
  struct Cut {
    const char* what;
    std::uint64_t at;
    bool stamped;
  };
  // The last write takes the mark away; the one before it is the stamp record.
  const Cut cuts[] = {{"cut among the members", reinstall.writes / 2, false},
                      {"cut after the stamp record", reinstall.writes, true}};
  const std::string path = reinstall.scene.Path();
  for (const ReinstallRow& row : kReinstallRows) {
    const Bytes& content = row.content == Content::NewVersion       ? reinstall.after
                           : row.content == Content::SameFirstBytes ? sameFirstBytes
                                                                    : reinstall.before;
    for (const Cut& cut : cuts) {
      const bool removed = cut.stamped ? row.removedCutAfterStamp : row.removedCutAmongMembers;
      for (const bool byRpq : {false, true}) {
        SCOPED_TRACE(std::string(cut.what) + ", " + row.what + (byRpq ? ", rpq verify" : ", patch application"));
        // Cut anew each time, as the file that the journal was made for may be gone.
        const CutShort left = reinstall.StoppedAt(cut.at);
        ASSERT_EQ(LoadLE32(left.archive, 0), kArchiveMarkMagic);
        ASSERT_EQ(ReadJournal(path + ".journal").stamp.has_value(), cut.stamped);
        std::filesystem::remove(path + ".journal.stale");
        PutInPlace(path, content, row.placement, left.journal);
        const Bytes journal = ReadFile(path + ".journal");
        RpqResult verified;
        if (byRpq) verified = RunRpq({"verify", path});
        else reinstall.scene.Apply();

        EXPECT_EQ(ReadFile(path), content);
        EXPECT_FALSE(FileExists(path + ".journal"));
        ASSERT_EQ(FileExists(path + ".journal.stale"), !removed);
        if (!removed) {
          EXPECT_EQ(ReadFile(path + ".journal.stale"), journal);
        }
        if (byRpq) {
          EXPECT_EQ(verified.exitCode, removed ? 0 : 1);
          EXPECT_NE(verified.out.find(removed ? ": sound" : "set aside as"), std::string::npos) << verified.out;
        }
      }
    }
  }
}

// The same cuts with nothing put in the archive's place: its own journal rolls it back.
TEST(JournalIdentity, AnArchiveCutShortIsRolledBackByItsOwnJournal) {
  Reinstall reinstall;
  for (const std::uint64_t at : {reinstall.writes / 2, reinstall.writes}) {
    for (const bool byRpq : {false, true}) {
      SCOPED_TRACE("write " + std::to_string(at) + (byRpq ? ", rpq verify" : ", patch application"));
      const CutShort left = reinstall.StoppedAt(at);
      ASSERT_NE(left.archive, reinstall.before);
      if (byRpq) {
        EXPECT_EQ(RunRpq({"verify", reinstall.scene.Path()}).exitCode, 0);
      } else {
        reinstall.scene.Apply();
      }
      EXPECT_EQ(ReadFile(reinstall.scene.Path()), reinstall.before);
      EXPECT_FALSE(FileExists(reinstall.scene.Path() + ".journal"));
      EXPECT_FALSE(FileExists(reinstall.scene.Path() + ".journal.stale"));
    }
  }
}

}  // namespace
}  // namespace pellorin::test
