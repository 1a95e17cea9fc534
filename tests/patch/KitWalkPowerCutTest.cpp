// The kit walk's copies under a power cut at every step of a copy and after it: the
// destination is the old file or the new one, whole, and a temporary file that the cut left
// beside it is removed by the next run that copies into that folder. Once an archive is
// stamped on the disk, the copies before it in the kit are there too, and once the walk has
// returned, every copy it made is.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "KitWalkFixture.h"
#include "KitWalkPowerCutChild.h"
#include "archive/ArchiveBuilder.h"
#include "common/ChildRun.h"
#include "common/FaultInjection.h"
#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "patch/KitWalk.h"
#include "patch/PackageWriter.h"
#include "platform/CopyTempName.h"

namespace pellorin {
namespace {

// Each kit file, and what its destination holds before the walk ("" for none).
struct KitFile {
  std::string name;
  std::string newText;
  std::string oldText;
};

// One copy alone, and three whose syncs are taken together before their renames.
TEST(KitWalkPowerCut, ACopyCutAnywhereLeavesTheOldFileOrTheNewAndNoTemporaryFileForGood) {
  const std::vector<std::vector<KitFile>> kits{
      {{"readme.txt", std::string(5000, 'n'), std::string(3000, 'o')}},
      {{"a.txt", std::string(5000, 'a'), std::string(3000, 'o')},
       {"b.txt", std::string(7000, 'b'), ""},
       {"c.txt", std::string(100, 'c'), std::string(9000, 'p')}},
  };
  for (const std::vector<KitFile>& files : kits) {
    SCOPED_TRACE(std::to_string(files.size()) + " file(s)");
    test::TempDir dir;
    RecordingHost host;
    host.kitDir = dir / "kit/";
    host.installDir = dir / "game/";
    test::MakeDirs(host.installDir);
    // Not of the copy's own naming: left alone.
    const std::string foreign = dir / "game/.readme.txt.tmp";
    std::vector<std::string> expectedNames{".readme.txt.tmp"};
    for (const KitFile& file : files) {
      test::WriteFile(host.kitDir + file.name, file.newText);
      expectedNames.push_back(file.name);
    }
    auto putOldFiles = [&] {
      for (const KitFile& file : files) {
        const std::string destination = host.installDir + file.name;
        if (file.oldText.empty()) std::filesystem::remove(destination);
        else test::WriteFile(destination, file.oldText);
      }
    };

    ArmWriteFault({WriteFault::Kind::Count});
    putOldFiles();
    RunPatchKit(host);
    const std::uint64_t steps = StepsSinceArmed();
    DisarmWriteFault();
    ASSERT_GE(steps, 3 * files.size());  // at least made, written and renamed

    for (const bool namesKept : {false, true}) {
      for (std::uint64_t n = 1; n <= steps + 1; ++n) {  // the last one after the copies
        SCOPED_TRACE((namesKept ? "names kept, step " : "folder as synced, step ") + std::to_string(n));
        putOldFiles();
        test::WriteFile(foreign, std::string("theirs"));
        ASSERT_EQ(test::ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 100, namesKept},
                                             test::kKitWalkPowerCutChild, {host.kitDir, host.installDir}),
                  kWriteFaultExitCode);
        for (const KitFile& file : files) {
          const std::string destination = host.installDir + file.name;
          const std::string left = test::FileExists(destination) ? test::ReadText(destination) : "";
          EXPECT_TRUE(left == file.oldText || left == file.newText) << file.name;
        }

        // The next run's copies into the folder sweep it.
        RunPatchKit(host);
        for (const KitFile& file : files) EXPECT_EQ(test::ReadText(host.installDir + file.name), file.newText);
        EXPECT_EQ(test::FolderNames(dir / "game"), expectedNames);
      }
    }
  }
}

// Copies into two folders, then a patch folder, then one more copy; cut at every step and
// once the walk has returned.
TEST(KitWalkPowerCut, NoArchiveIsStampedAheadOfTheCopiesBeforeItAndEveryCopyOutlivesTheWalk) {
  test::TempDir dir;
  RecordingHost host;
  host.kitDir = dir / "kit/";
  host.installDir = dir / "game/";
  const std::string archive = dir / "game/sollowen/data/items.rpq";
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.versionMajor = 1;
  const test::Bytes oldArchive = BuildArchive(plan)->Bytes();
  const test::Bytes member{'m'};
  const PackageEntry entry{"m.txt", member, 0, 1, 1, 1};
  test::MakeDirs(host.kitDir + "itemspatch");
  WritePatchPackage(host.kitDir + "itemspatch/", "items.rpq", 1, 1, std::span(&entry, 1));
  // In the walk's order: A.TXT, DATA, ITEMSPATCH, Z.TXT. Each file's old text ("" for none).
  const std::vector<KitFile> before{{"a.txt", "new a", "old a"}, {"data/b.txt", "new b", ""}};
  const KitFile after{"z.txt", "new z", "old z"};
  for (const KitFile& file : before) test::WriteFile(host.kitDir + file.name, file.newText);
  test::WriteFile(host.kitDir + after.name, after.newText);
  auto putOldGame = [&] {
    std::filesystem::remove_all(host.installDir);
    test::MakeDirs(host.installDir + "data");
    test::WriteFile(archive, oldArchive);
    for (const KitFile& file : before)
      if (!file.oldText.empty()) test::WriteFile(host.installDir + file.name, file.oldText);
    test::WriteFile(host.installDir + after.name, after.oldText);
  };
  auto textOf = [&](const KitFile& file) {
    const std::string path = host.installDir + file.name;
    return test::FileExists(path) ? test::ReadText(path) : "";
  };

  ArmWriteFault({WriteFault::Kind::Count});
  putOldGame();
  RunPatchKit(host);
  const std::uint64_t steps = StepsSinceArmed();
  DisarmWriteFault();

  bool stampedBeforeTheEnd = false;
  for (std::uint64_t n = 1; n <= steps + 1; ++n) {  // the last one after the walk
    SCOPED_TRACE("step " + std::to_string(n));
    putOldGame();
    ASSERT_EQ(test::ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 100}, test::kKitWalkPowerCutChild,
                                         {host.kitDir, host.installDir}),
              kWriteFaultExitCode);
    RPQ rpq;
    const std::uint32_t minor = test::OpenedMinor(rpq, archive);
    if (minor == 1) {
      stampedBeforeTheEnd = stampedBeforeTheEnd || n <= steps;
      for (const KitFile& file : before) EXPECT_EQ(textOf(file), file.newText) << file.name;
    }
    if (n == steps + 1) {
      EXPECT_EQ(minor, 1u);
      EXPECT_EQ(textOf(after), after.newText);
    }
  }
  EXPECT_TRUE(stampedBeforeTheEnd);  // the rows above saw the archive ahead of the last copy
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
