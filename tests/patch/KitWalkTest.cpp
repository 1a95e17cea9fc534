#include "patch/KitWalk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "common/TempDir.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"
#include "patch/RecordingHost.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

using test::FileExists;
using test::MakeDirs;
using test::ReadText;
using test::TempDir;
using test::WriteFile;

bool SetDosAttrib(const std::string& path, const char* bits) {
  return setxattr(path.c_str(), "user.DOSATTRIB", bits, std::strlen(bits), 0) == 0;
}

class KitWalkTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string kit = dir / "kit/";
  std::string game = dir / "game/";
  RecordingHost host;

  void SetUp() override {
    MakeDirs(kit);
    MakeDirs(game);
    host.kitDir = kit;
    host.installDir = game;
  }
  // The events of copying one file to destination.
  static std::vector<std::string> Copied(const std::string& destination) { return {"progress " + destination, "pump"}; }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
};

TEST_F(KitWalkTest, ClassifiesTheKitEntries) {
  WriteFile(kit + "Pellorin.exe", "own");
  WriteFile(kit + "Pellorin", "own");
  WriteFile(kit + "pellorin.exe", "copy in other case");
  WriteFile(kit + "Pellorin2.exe", "copy under another name");
  WriteFile(kit + "itemspatch/other.rpq", "an index the table does not know: skipped silently");
  for (const char* plain : {"itemsPatch", "PATCH", "patch"}) {
    WriteFile(kit + plain + "/f.txt", plain);
    MakeDirs(game + plain);
  }
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(game + "itemsPatch/f.txt"), Copied(game + "PATCH/f.txt"),
                               Copied(game + "patch/f.txt"), Copied(game + "pellorin.exe"),
                               Copied(game + "Pellorin2.exe")}));
  EXPECT_TRUE(report.failedCopies.empty());
  EXPECT_FALSE(FileExists(game + "Pellorin.exe"));
  EXPECT_FALSE(FileExists(game + "Pellorin"));
  EXPECT_FALSE(FileExists(game + "itemspatch"));
  EXPECT_EQ(ReadText(game + "pellorin.exe"), "copy in other case");
  EXPECT_EQ(ReadText(game + "PATCH/f.txt"), "PATCH");
  EXPECT_FALSE(host.abort);
}

TEST_F(KitWalkTest, APatchFolderGetsItsBareNameAndItsExceptionsPassThroughUntouched) {
  // A patch folder without an index: ApplyArchivePatch reports the missing archive and sets
  // the stop flag, which the walk honours before the next entry.
  WriteFile(kit + "a.txt", "a");
  MakeDirs(kit + "bpatch");
  WriteFile(kit + "c.txt", "c");
  RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(game + "a.txt"),
                               {"message " + std::string(messages::kNoticeCaption) + " " +
                                std::string(messages::kArchiveMissing) + " 0"}}));
  EXPECT_TRUE(host.abort);
  EXPECT_FALSE(FileExists(game + "c.txt"));
}

TEST_F(KitWalkTest, TwoPatchFoldersForOneArchiveInSearchOrder) {
  // The first folder's package is the newer one: applied first, it leaves the archive up to
  // date for the second. In the other order both would be applied.
  const std::string archive = game + "sollowen/data/items.rpq";
  MakeDirs(game + "sollowen/data");
  ArchivePlan plan;
  plan.hashTableSize = 16;
  plan.versionMajor = 1;
  std::optional<ArchiveImage> image = BuildArchive(plan);
  ASSERT_TRUE(image && image->WriteFile(archive));
  const test::Bytes a{'a'}, b{'b'};
  MakeDirs(kit + "Aitemspatch");
  MakeDirs(kit + "bitemspatch");
  const PackageEntry newer{"a.txt", a, 0, 1, 1, 3};
  const PackageEntry older{"b.txt", b, 0, 1, 1, 2};
  WritePatchPackage(kit + "Aitemspatch/", "items.rpq", 1, 3, std::span(&newer, 1));
  WritePatchPackage(kit + "bitemspatch/", "items.rpq", 1, 2, std::span(&older, 1));

  RunPatchKit(host);
  EXPECT_EQ(host.events, (std::vector<std::string>{"progress " + game + "sollowen/data/items.rpq", "pump"}));
  RPQ rpq;
  ASSERT_EQ(rpq.Open(archive), RPQ_OK);
  std::uint32_t major = 0, minor = 0;
  rpq.GetVersion(major, minor);
  EXPECT_EQ(minor, 3u);
  EXPECT_NE(rpq.FindBlock("a.txt"), nullptr);
  EXPECT_EQ(rpq.FindBlock("b.txt"), nullptr);
}

TEST_F(KitWalkTest, HiddenAndSystemEntries) {
  WriteFile(kit + ".hidden", "x");
  WriteFile(kit + "system.dat", "x");
  WriteFile(kit + ".config/f.txt", "x");
  MakeDirs(kit + ".hiddenpatch");  // applied, it would stop the run with a message
  WriteFile(kit + "data/.hidden", "hidden in a plain folder");
  WriteFile(kit + "data/system.dat", "system in a plain folder");
  MakeDirs(game + "data");
  MakeDirs(game + ".config");
  if (!SetDosAttrib(kit + "system.dat", "0x4") || !SetDosAttrib(kit + "data/system.dat", "0x24"))
    GTEST_SKIP() << "no user extended attributes here";
  MakeDirs(kit + "sysfolder");
  WriteFile(kit + "sysfolder/f.txt", "x");
  SetDosAttrib(kit + "sysfolder", "0x14");
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(game + "data/.hidden"), Copied(game + "data/system.dat")}));
  EXPECT_EQ(ReadText(game + "data/system.dat"), "system in a plain folder");
  EXPECT_FALSE(FileExists(game + ".hidden"));
  EXPECT_FALSE(FileExists(game + "system.dat"));
  EXPECT_FALSE(FileExists(game + ".config/f.txt"));
  EXPECT_FALSE(host.abort);
}

TEST_F(KitWalkTest, EntriesInSearchOrderAndSubfoldersOfPlainFoldersIgnored) {
  WriteFile(kit + "b.txt", "b");
  WriteFile(kit + "A.txt", "A");
  WriteFile(kit + "Data/2.bin", "2");
  WriteFile(kit + "Data/10.bin", "10");
  WriteFile(kit + "Data/sub/deep.bin", "deep");
  WriteFile(kit + "c.txt", "c");
  MakeDirs(game + "Data");
  WriteFile(game + "b.txt", "old b");
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(game + "A.txt"), Copied(game + "b.txt"), Copied(game + "c.txt"),
                               Copied(game + "Data/10.bin"), Copied(game + "Data/2.bin")}));
  EXPECT_EQ(ReadText(game + "b.txt"), "b");  // overwritten
  EXPECT_FALSE(FileExists(game + "Data/sub"));
  EXPECT_TRUE(report.failedCopies.empty());
}

TEST_F(KitWalkTest, CancelDuringTheThirdFileOfAPlainFolder) {
  for (const char* name : {"1", "2", "3", "4", "5"}) WriteFile(kit + "data/" + name, name);
  WriteFile(kit + "later.txt", "after the folder");
  MakeDirs(game + "data");
  host.onPump = [&](int pump) {
    if (pump == 3) host.abort = true;
  };
  RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(game + "data/1"), Copied(game + "data/2"), Copied(game + "data/3")}));
  EXPECT_TRUE(FileExists(game + "data/3"));
  EXPECT_FALSE(FileExists(game + "data/4"));
  EXPECT_FALSE(FileExists(game + "later.txt"));
}

TEST_F(KitWalkTest, APlainFolderWithoutCounterpartFailsEveryCopyAndCreatesNothing) {
  WriteFile(kit + "maps/a.map", "a");
  WriteFile(kit + "maps/b.map", "b");
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(game + "maps/a.map"), Copied(game + "maps/b.map")}));
  EXPECT_EQ(report.failedCopies, (std::vector<std::string>{game + "maps/a.map", game + "maps/b.map"}));
  EXPECT_FALSE(FileExists(game + "maps"));
}

TEST_F(KitWalkTest, FoldersWithFurtherAttributeBitsAreStillFolders) {
  WriteFile(kit + "readonly/f.txt", "r");
  chmod((kit + "readonly").c_str(), 0555);
  MakeDirs(game + "readonly");
  WriteFile(kit + "archived/f.txt", "a");
  MakeDirs(game + "archived");
  bool xattrs = SetDosAttrib(kit + "archived", "0x30");
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(ReadText(game + "readonly/f.txt"), "r");
  if (xattrs) {
    EXPECT_EQ(ReadText(game + "archived/f.txt"), "a");
  }
  EXPECT_TRUE(report.failedCopies.empty());
}

TEST_F(KitWalkTest, InstallationFolderWithoutSeparator) {
  WriteFile(kit + "a.txt", "a");
  WriteFile(kit + "data/b.txt", "b");
  MakeDirs(game + "data");
  host.installDir = dir.path() + "/game";
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(ReadText(game + "a.txt"), "a");
  EXPECT_EQ(ReadText(game + "data/b.txt"), "b");
  EXPECT_FALSE(FileExists(dir / "gamea.txt"));
  EXPECT_EQ(host.events, Join({Copied(game + "a.txt"), Copied(game + "data/b.txt")}));
}

TEST_F(KitWalkTest, NamesWithABackslashAreRefusedAndCounted) {
  // Each would be read as a path into another folder, the first even out of the game's.
  WriteFile(kit + "x\\..\\..\\escape.txt", "x");
  WriteFile(kit + "sub\\file.txt", "x");
  WriteFile(kit + "data/in\\side.txt", "x");
  WriteFile(kit + "data/ok.txt", "ok");
  WriteFile(kit + "data\\x/f.txt", "x");
  WriteFile(kit + "x\\..\\itemspatch/items.rpq", "x");
  MakeDirs(game + "data");
  MakeDirs(game + "sub");
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(report.failedCopies,
            (std::vector<std::string>{game + "data/in\\side.txt", game + "data\\x", game + "sub\\file.txt",
                                      game + "x\\..\\..\\escape.txt", game + "x\\..\\itemspatch"}));
  EXPECT_EQ(host.events, Copied(game + "data/ok.txt"));
  EXPECT_FALSE(FileExists(game + "sub/file.txt"));
  EXPECT_FALSE(FileExists(dir / "escape.txt"));
  EXPECT_FALSE(host.abort);
}

TEST_F(KitWalkTest, NothingToInstall) {
  WriteFile(kit + "Pellorin.exe", "own");
  EXPECT_TRUE(RunPatchKit(host).failedCopies.empty());
  host.kitDir = dir / "missing/";
  EXPECT_TRUE(RunPatchKit(host).failedCopies.empty());
  KitWalkReport report;
  CopyFolderFiles(host, "nothing", report);
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(report.failedCopies.empty());
}

TEST(FailedCopiesMessage, CountsAndNamesTheFirstFew) {
  EXPECT_EQ(FailedCopiesMessage({}), "");
  EXPECT_EQ(FailedCopiesMessage({{"C:\\game\\a.txt"}}),
            "有 1 個檔案無法更新：\nC:\\game\\a.txt\n請關閉Quiveran並確認安裝資料夾可以寫入後，再執行一次更新。");
  KitWalkReport many;
  for (int i = 1; i <= 7; ++i) many.failedCopies.push_back("f" + std::to_string(i));
  EXPECT_EQ(FailedCopiesMessage(many),
            "有 7 個檔案無法更新：\nf1\nf2\nf3\nf4\nf5\n……以及另外 2 個檔案\n"
            "請關閉Quiveran並確認安裝資料夾可以寫入後，再執行一次更新。");
}

}  // namespace
}  // namespace pellorin
