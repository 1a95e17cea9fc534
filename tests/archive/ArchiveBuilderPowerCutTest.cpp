// Writing an archive over an old one (rpq create) under a power cut at every step and after
// it, with and without the old one's journal beside it: the file is the old archive or the
// new one, whole, and once the write has returned the new one, without the old journal. The
// temporary file of a write cut short goes with the next create or update in its folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/ArchiveTestUtil.h"
#include "archive/NewArchiveFile.h"
#include "archive/RPQ.h"
#include "common/ChildRun.h"
#include "common/FaultInjection.h"
#include "platform/CopyTempName.h"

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

// args[0] "create": a new archive written at args[1]; "update": the archive at args[1]
// updated and stamped. Exits 1 when that fails.
const ChildBodyRegistration nextInChild("ArchiveBuilderPowerCut.Next", [](const std::vector<std::string>& args) {
  bool done = false;
  if (args[0] == "create") {
    done = Image(false).WriteFile(args[1]);
  } else {
    RPQ rpq;
    done = rpq.Open(args[1]) == RPQ_OK && rpq.BeginUpdate() > 0 && rpq.Commit() == RPQ_OK &&
           rpq.SetVersion(1, 1) == RPQ_OK;
  }
  if (!done) std::_Exit(1);
});

std::vector<std::string> TempNamesIn(const std::string& folder) {
  std::vector<std::string> temps;
  for (const std::string& name : FolderNames(folder))
    if (IsCopyTempName(name)) temps.push_back(name);
  return temps;
}

TEST(ArchiveBuilderPowerCut, TheNextCreateOrUpdateInTheFolderRemovesWhatAKilledCreateLeftButNotALiveOnesFile) {
  struct Next {
    const char* what;
    std::string archive;  // in the folder
    std::vector<std::string> namesAfter;
  };
  const Next nexts[] = {
      {"create", "other.rpq", {"items.rpq", "other.rpq"}},
      {"update", "items.rpq", {"items.rpq"}},
  };
  for (const Next& next : nexts) {
    SCOPED_TRACE(next.what);
    TempDir dir;
    const std::string path = dir / "items.rpq";
    ASSERT_TRUE(Image(false).WriteFile(path));
    NewArchiveFile live(path);  // a create under way, in this process
    ASSERT_TRUE(live.Valid());
    const std::vector<std::string> liveName = TempNamesIn(dir.path());
    ASSERT_EQ(ExitCodeOfArmedChild({WriteFault::Kind::Stop, 2}, "ArchiveBuilderPowerCut.Write", {path}),
              kWriteFaultExitCode);
    ASSERT_EQ(TempNamesIn(dir.path()).size(), 2u);

    ASSERT_EQ(
        ExitCodeOfArmedChild({WriteFault::Kind::Count}, "ArchiveBuilderPowerCut.Next", {next.what, dir / next.archive}),
        0);
    EXPECT_EQ(TempNamesIn(dir.path()), liveName);
    ASSERT_TRUE(Image(true).WriteTo(live) && live.Commit());
    EXPECT_EQ(ReadFile(path), Image(true).Bytes());
    EXPECT_EQ(FolderNames(dir.path()), next.namesAfter);
  }
}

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
        SCOPED_TRACE(std::string(withJournal ? "journal beside, " : "") + (namesKept ? "names kept, " : "") + "step " +
                     std::to_string(n));
        putBack();
        ASSERT_EQ(
            ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 9, namesKept}, "ArchiveBuilderPowerCut.Write", {path}),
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
