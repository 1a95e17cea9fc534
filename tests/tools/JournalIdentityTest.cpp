// A journal applies only to the archive it was made for. A reinstalled archive, a case twin's
// journal and another archive's journal copied in are each opened by the patch application
// and by rpq verify: the archive comes out byte for byte as it was, a journal of another
// file is set aside whole (never applied, never removed), and a twin's stays for its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "RunRpq.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "common/Compressed.h"
#include "patch/ApplyPatch.h"
#include "patch/PackageWriter.h"
#include "patch/RecordingHost.h"

namespace pellorin::test {
namespace {

ArchivePlan PlanOf(std::uint8_t fill, std::size_t members) {
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.versionMajor = plan.versionMinor = 1;
  for (std::size_t i = 0; i < members; ++i) {
    ArchiveMember member;
    member.name = "m" + std::to_string(i) + ".dat";
    member.content = Bytes(400, static_cast<std::uint8_t>(fill + i));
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
  void Apply() {
    RecordingHost host;
    host.kitDir = dir / "kit/";
    host.installDir = dir / "install/";
    ApplyArchivePatch(host, "itemspatch");
    EXPECT_TRUE(host.messages.empty());
  }
  TempDir dir;
};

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
          EXPECT_NE(verified.out.find("set aside as \"" + journal + ".stale\""), std::string::npos);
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
