// Linux only: the causes of failed copies and refused updates that need the host's own
// files or errors: a fifo where a file goes, an installation folder that refuses new files,
// and a disk that runs full during a copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "common/HostWrapper.h"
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
    if (CopyObstacles().Of(game + "a.txt", std::nullopt, 1) != CopyFailure::FolderReadOnly) failed |= 1;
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

// A host whose disk is full: every write of a copy's temporary file fails as the system's does.
class FullDiskHost final : public test::HostWrapper {
public:
  FullDiskHost() : HostWrapper(Host::Default()) {}
  std::unique_ptr<HostFile> CreateCopyTemp(const std::string& folder, const std::string& name,
                                           std::uint32_t permissions) override {
    return Full(HostWrapper::CreateCopyTemp(folder, name, permissions));
  }
  std::unique_ptr<HostFile> CreateUnnamedCopyTemp(const std::string& folder, std::uint32_t permissions) override {
    return Full(HostWrapper::CreateUnnamedCopyTemp(folder, permissions));
  }

private:
  class FullFile final : public test::FileWrapper {
  public:
    using FileWrapper::FileWrapper;
    std::uint32_t Write(const void*, std::uint32_t) override {
      errno = ENOSPC;
      return 0;
    }
  };
  static std::unique_ptr<HostFile> Full(std::unique_ptr<HostFile> temp) {
    if (!temp) return nullptr;
    return std::make_unique<FullFile>(std::move(temp));
  }
};

// The copy's own failure is what the run reports: a full disk met while writing, which a look
// at the disk afterwards does not tell (the room is there again once the copy gave up).
TEST_F(KitWalkTest, ACopyThatRunsOutOfRoomIsAFullDisk) {
  WriteFile(kit + "a.txt", "new");
  FullDiskHost full;
  KitWalkReport report;
  {
    const HostInUse inUse(full);
    report = RunPatchKit(host);
  }
  EXPECT_EQ(report.failedCopies, (std::vector<FailedCopy>{{game + "a.txt", CopyFailure::DiskFull}}));
  EXPECT_FALSE(std::filesystem::exists(game + "a.txt"));
}

}  // namespace
}  // namespace pellorin
