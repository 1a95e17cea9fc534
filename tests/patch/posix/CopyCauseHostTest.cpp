// Linux only: the causes of failed copies and refused updates that need the host's own
// files: a fifo where a file goes, and an installation folder that refuses new files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "common/posix/NotRoot.h"
#include "patch/CopyObstacle.h"
#include "patch/KitWalk.h"
#include "patch/KitWalkFixture.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"

namespace pellorin {
namespace {

using test::KitWalkTest;
using test::MakeDirs;
using test::WriteFile;

TEST_F(KitWalkTest, AFifoWhereTheFileGoesIsNamedAsOne) {
  WriteFile(kit + "pipe", "new");
  ASSERT_EQ(mkfifo((game + "pipe").c_str(), 0644), 0);
  EXPECT_EQ(CopyObstacle(kit + "pipe", game + "pipe"), CopyFailure::NotAFile);
  const KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(report.failedCopies, (std::vector<FailedCopy>{{game + "pipe", CopyFailure::NotAFile}}));
  EXPECT_NE(FailedCopiesMessage(report).find(messages::kCopiesNotAFile), std::string::npos);
}

// A read-only installation: the loose file's copy and the package's update are both refused
// for the folder, and the boxes say so rather than blaming the game or the archive, with the
// advice about the folder's permissions.
TEST_F(KitWalkTest, AReadOnlyInstallationFolderIsNamedAsOne) {
  MakeDirs(game + "sollowen/data");
  ArchivePlan plan;
  plan.versionMajor = 1;
  ASSERT_TRUE(BuildArchive(plan)->WriteFile(game + "sollowen/data/items.rpq"));
  const test::Bytes a{'a'};
  const PackageEntry entry{"a.txt", a, 0, 1, 1, 3};
  MakeDirs(kit + "itemspatch");
  WritePatchPackage(kit + "itemspatch/", "items.rpq", 1, 3, std::span(&entry, 1));
  WriteFile(kit + "a.txt", "a");
  test::MakeReadOnlyForNotRoot(game);
  test::MakeReadOnlyForNotRoot(game + "sollowen/data");

  const int failures = test::AsNotRoot([&] {
    int failed = 0;
    if (CopyObstacle(kit + "a.txt", game + "a.txt") != CopyFailure::FolderReadOnly) failed |= 1;
    const KitWalkReport report = RunPatchKit(host);
    if (report.failedCopies != std::vector<FailedCopy>{{game + "a.txt", CopyFailure::FolderReadOnly}}) failed |= 2;
    if (report.patches.size() != 1 || report.patches[0].result != PatchResult::FolderReadOnly) failed |= 4;
    if (host.messages != std::vector<std::string>{messages::ArchiveFolderReadOnly(
                             game + "sollowen/data/", FolderRightsRemedy::ChangePermissions)})
      failed |= 8;
    const std::string copies = FailedCopiesMessage(report);
    if (copies.find(messages::kFolderRightsPermissionsAdvice) == std::string::npos ||
        copies.find("系統管理員") != std::string::npos)
      failed |= 16;
    return failed;
  });
  EXPECT_EQ(failures, 0) << "1: the cause foreseen, 2: the copy's cause, 4: the patch's result, 8: its message, "
                            "16: the copies' advice";
}

}  // namespace
}  // namespace pellorin
