// The kit walk's copies under a power cut at every step of a copy and after it: the
// destination is the old file or the new one, whole, and a temporary file that the cut left
// beside it is removed by the next run that copies into that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ChildRun.h"
#include "common/TempDir.h"
#include "patch/KitWalk.h"
#include "patch/RecordingHost.h"
#include "platform/CopyTempName.h"
#include "support/FaultInjection.h"

namespace pellorin {
namespace {

// The kit args[0] run into the installation folder args[1], then the power goes.
const test::ChildBodyRegistration runInChild("KitWalkPowerCut.Run", [](const std::vector<std::string>& args) {
  RecordingHost host;
  host.kitDir = args[0];
  host.installDir = args[1];
  RunPatchKit(host);
  PowerCutNow();
});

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
        ASSERT_EQ(test::ExitCodeOfArmedChild({WriteFault::Kind::PowerCut, n, 100, namesKept}, "KitWalkPowerCut.Run",
                                             {host.kitDir, host.installDir}),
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
