/*
 * Runs the kit walk over a kit folder and a game folder built on the disk, then compares three
 * things: the events that the recording host saw, the report that the walk returned and the files
 * that the game folder holds afterwards. The host carries the stop flag between the walk and the
 * test, so a test that walks again after a stop has to clear it first. Walks in preview mode are
 * held against real runs over the same folders. The last test touches no disk: it hands made-up
 * failures to the message builder and compares the text.
 */
#include "patch/KitWalk.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "KitWalkFixture.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "common/FileAttributes.h"
#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"
#include "platform/FindFile.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

using test::FileExists;
using test::KitWalkTest;
using test::MakeDirs;
using test::ReadText;
using test::TempDir;
using test::WriteFile;

// Expected order: "patch" comes before "Pellorin2.exe", since A sorts before E once case is
// ignored. Only the exact name Pellorin.exe is passed over; the copy under another name is a loose
// file like others.
TEST_F(KitWalkTest, ClassifiesTheKitEntries) {
  WriteFile(kit + "Pellorin.exe", "own");
  WriteFile(kit + "Pellorin2.exe", "copy under another name");
  WriteFile(kit + "itemspatch/other.rpq", "an index the table does not know: skipped silently");
  WriteFile(kit + "patch/f.txt", "a plain folder: no name before the suffix");
  MakeDirs(game + "patch");
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(InGameFolder("patch", "f.txt")), Copied(game + "Pellorin2.exe")}));
  EXPECT_TRUE(report.failedCopies.empty());
  EXPECT_FALSE(FileExists(game + "Pellorin.exe"));
  EXPECT_FALSE(FileExists(game + "itemspatch"));
  EXPECT_EQ(ReadText(game + "Pellorin2.exe"), "copy under another name");
  // The unknown index must not raise the stop flag, unlike the patch folder without any index in
  // the next test.
  EXPECT_FALSE(host.abort);
}

TEST_F(KitWalkTest, APatchFolderGetsItsBareNameAndItsExceptionsPassThroughUntouched) {
  // A patch folder without an index: ApplyArchivePatch reports the missing archive and sets
  // the stop flag, which the walk honours before the next entry.
  WriteFile(kit + "a.txt", "a");
  MakeDirs(kit + "bpatch");
  WriteFile(kit + "c.txt", "c");
  RunPatchKit(host);
  // The message follows the events of a.txt directly: the patch folder got no progress event of
  // its own, and the copy made before the stop is not taken back.
  EXPECT_EQ(host.events, Join({Copied(game + "a.txt"),
                               {"message " + std::string(messages::kNoticeCaption) + " " +
                                std::string(messages::kArchiveMissing) + " 0"}}));
  EXPECT_TRUE(host.abort);
  EXPECT_FALSE(FileExists(game + "c.txt"));
}

// Neither folder is called exactly "itemspatch", yet both packages go to items.rpq: the name
// written in the package decides the archive here, not the folder's name.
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
  // The entry's last two numbers match the version given to its package below, 1.3 here and 1.2
  // for the older one.
  const PackageEntry newer{"a.txt", a, 0, 1, 1, 3};
  const PackageEntry older{"b.txt", b, 0, 1, 1, 2};
  WritePatchPackage(kit + "Aitemspatch/", "items.rpq", 1, 3, std::span(&newer, 1));
  WritePatchPackage(kit + "bitemspatch/", "items.rpq", 1, 2, std::span(&older, 1));

  RunPatchKit(host);
  // One progress and pump pair for two patch folders: the second, at 1.2, finds the archive at 1.3
  // and passes without an event or a message.
  EXPECT_EQ(host.events, (std::vector<std::string>{"progress " + game + "sollowen/data/items.rpq", "pump"}));
  RPQ rpq;
  EXPECT_EQ(test::OpenedMinor(rpq, archive), 3u);
  EXPECT_NE(rpq.FindBlock("a.txt"), nullptr);
  // Version 3 alone would not show that the older package was skipped; the absence of its member
  // does.
  EXPECT_EQ(rpq.FindBlock("b.txt"), nullptr);
}

// The walk takes "sollowen" before "zzpatch", so the kit's archive must already stand in place of
// the game's when the package is applied. A patch applied to the old archive would be lost under
// the copy, or would leave old.txt in the result.
TEST_F(KitWalkTest, APatchFolderPatchesTheArchiveThatAPlainFolderBeforeItShipped) {
  // The game's Model.rpq and the kit's share the version pair 1.1, but not their members.
  auto archiveWith = [](const char* name) {
    ArchivePlan plan;
    plan.hashTableSize = 16;
    plan.versionMajor = 1;
    plan.versionMinor = 1;
    ArchiveMember member;
    member.name = name;
    member.content = test::Bytes{'x'};
    plan.members = {member};
    return *BuildArchive(plan);
  };
  const std::string archive = game + "sollowen/Model.rpq";
  MakeDirs(game + "sollowen");
  MakeDirs(kit + "sollowen");
  ASSERT_TRUE(archiveWith("old.txt").WriteFile(archive));
  ASSERT_TRUE(archiveWith("shipped.txt").WriteFile(kit + "sollowen/Model.rpq"));
  const test::Bytes patched{'p'};
  const PackageEntry entry{"patched.txt", patched, 0, 1, 1, 2};
  MakeDirs(kit + "zzpatch");
  // The package is at 1.2, one above both archives, so it would apply to either of them and the
  // result alone cannot tell which one was patched.
  WritePatchPackage(kit + "zzpatch/", "Model.rpq", 1, 2, std::span(&entry, 1));

  const KitWalkReport report = RunPatchKit(host);
  ASSERT_EQ(report.patches.size(), 1u);
  EXPECT_EQ(report.patches[0].result, PatchResult::Applied);
  RPQ rpq;
  EXPECT_EQ(test::OpenedMinor(rpq, archive), 2u);
  // These three lookups tell the archives apart: the shipped member and the patched one together,
  // and nothing of the archive that the game had before.
  EXPECT_NE(rpq.FindBlock("shipped.txt"), nullptr);
  EXPECT_NE(rpq.FindBlock("patched.txt"), nullptr);
  EXPECT_EQ(rpq.FindBlock("old.txt"), nullptr);
}

// The preview comes first and the run follows on the same folders, so the two reports can only
// agree if the preview left the game as it was. For example, a.txt must count as an overwrite in
// both.
TEST_F(KitWalkTest, APreviewWritesNothingAndForeseesTheRun) {
  const std::string archive = game + "sollowen/data/items.rpq";
  MakeDirs(game + "sollowen/data");
  ArchivePlan plan;
  plan.versionMajor = 1;
  ASSERT_TRUE(BuildArchive(plan)->WriteFile(archive));
  const test::Bytes a{'a'};
  const PackageEntry entry{"a.txt", a, 0, 1, 1, 3};
  MakeDirs(kit + "itemspatch");
  WritePatchPackage(kit + "itemspatch/", "items.rpq", 1, 3, std::span(&entry, 1));
  WriteFile(kit + "a.txt", "a");
  // The game has no maps folder, so this copy fails; the preview has to list the same failure with
  // the same cause.
  WriteFile(kit + "maps/m.map", "m");
  WriteFile(game + "a.txt", "old a");
  const test::Bytes archiveBefore = test::ReadFile(archive);

  KitWalkReport preview = RunPatchKit(host, KitWalkMode::Preview);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(ReadText(game + "a.txt"), "old a");
  EXPECT_EQ(test::ReadFile(archive), archiveBefore);
  KitWalkReport run = RunPatchKit(host);
  EXPECT_EQ(run.copied, preview.copied);
  EXPECT_EQ(run.failedCopies, preview.failedCopies);
  ASSERT_EQ(run.patches.size(), 1u);
  ASSERT_EQ(preview.patches.size(), 1u);
  EXPECT_EQ(preview.patches[0].result, PatchResult::Applied);
  EXPECT_EQ(run.patches[0].result, PatchResult::Applied);
  // The steps hold the versions that are really applied: one entry at minor 3 gives the single
  // step 3, not 1, 2 and 3.
  EXPECT_EQ(preview.patches[0].steps, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(run.patches[0].steps, preview.patches[0].steps);

  // An update cut short beside the archive: opening it would roll it back, so the preview
  // does not open it.
  WriteFile(archive + ".journal", "left by an update cut short");
  // Taken afresh, because the run above has patched the archive and archiveBefore no longer fits
  // it.
  const test::Bytes patched = test::ReadFile(archive);
  KitWalkReport cut = RunPatchKit(host, KitWalkMode::Preview);
  ASSERT_EQ(cut.patches.size(), 1u);
  // The archive is already at the package's version, yet the answer is not UpToDate: the journal
  // is looked at before the version counts.
  EXPECT_EQ(cut.patches[0].result, PatchResult::RollbackFirst);
  EXPECT_EQ(ReadText(archive + ".journal"), "left by an update cut short");
  EXPECT_EQ(test::ReadFile(archive), patched);
}

// The attributes matter only at the top of the kit. There a hidden or system entry is passed over,
// a folder with all that it holds; inside a plain folder such files are copied like others.
TEST_F(KitWalkTest, HiddenAndSystemEntries) {
  WriteFile(kit + "hidden", "x");
  WriteFile(kit + "system.dat", "x");
  WriteFile(kit + "config/f.txt", "x");
  MakeDirs(kit + "hiddenpatch");  // applied, it would stop the run with a message
  WriteFile(kit + "data/hidden", "hidden in a plain folder");
  WriteFile(kit + "data/system.dat", "system in a plain folder");
  MakeDirs(game + "data");
  // The counterpart exists so that a copy out of the hidden config folder would succeed and show
  // up in the checks below, instead of merely failing.
  MakeDirs(game + "config");
  // These two calls also probe whether attributes can be stored here. When they cannot, the
  // entries would look ordinary and the walk would rightly copy them, so the test is skipped.
  if (!test::SetAttributeBits(kit + "system.dat", faSysFile) ||
      !test::SetAttributeBits(kit + "data/system.dat", faSysFile | faArchive))
    GTEST_SKIP() << "no user extended attributes here";
  test::SetAttributeBits(kit + "hidden", faHidden);
  test::SetAttributeBits(kit + "config", faHidden);
  test::SetAttributeBits(kit + "hiddenpatch", faHidden);
  test::SetAttributeBits(kit + "data/hidden", faHidden | faArchive);
  // The game gets no sysfolder. Should the walk enter it, the copy would fail, but its events
  // would still break the exact comparison below.
  MakeDirs(kit + "sysfolder");
  WriteFile(kit + "sysfolder/f.txt", "x");
  test::SetAttributeBits(kit + "sysfolder", faSysFile);
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(InGameFolder("data", "hidden")), Copied(InGameFolder("data", "system.dat"))}));
  EXPECT_EQ(ReadText(game + "data/system.dat"), "system in a plain folder");
  EXPECT_FALSE(FileExists(game + "hidden"));
  EXPECT_FALSE(FileExists(game + "system.dat"));
  EXPECT_FALSE(FileExists(game + "config/f.txt"));
  EXPECT_FALSE(host.abort);
}

// Names are compared without case and character by character: c.txt comes before Data, though a
// capital D has the lower character code, and 10.bin comes before 2.bin, because 1 sorts before 2.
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
                               Copied(InGameFolder("Data", "10.bin")), Copied(InGameFolder("Data", "2.bin"))}));
  EXPECT_EQ(ReadText(game + "b.txt"), "b");  // overwritten
  EXPECT_FALSE(FileExists(game + "Data/sub"));
  EXPECT_TRUE(report.failedCopies.empty());
  // The flag beside each path tells whether the copy replaced a file. Only b.txt was in the game
  // folder beforehand, so only its flag is true.
  EXPECT_EQ(report.copied, (std::vector<CopiedFile>{{game + "A.txt", false},
                                                    {game + "b.txt", true},
                                                    {game + "c.txt", false},
                                                    {game + "Data/10.bin", false},
                                                    {game + "Data/2.bin", false}}));
}

TEST_F(KitWalkTest, CancelDuringTheThirdFileOfAPlainFolder) {
  for (const char* name : {"1", "2", "3", "4", "5"}) WriteFile(kit + "data/" + name, name);
  WriteFile(kit + "later.txt", "after the folder");
  MakeDirs(game + "data");
  // Each copy pumps once, so the third pump belongs to file 3. The flag raised there does not undo
  // that copy; it is seen before file 4, and again before the kit's next entry, later.txt.
  host.onPump = [&](int pump) {
    if (pump == 3) host.abort = true;
  };
  RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(InGameFolder("data", "1")), Copied(InGameFolder("data", "2")),
                               Copied(InGameFolder("data", "3"))}));
  EXPECT_TRUE(FileExists(game + "data/3"));
  EXPECT_FALSE(FileExists(game + "data/4"));
  EXPECT_FALSE(FileExists(game + "later.txt"));
}

// A failed copy neither stops the walk nor hides its events: all three files still get their
// progress and pump, and each ends up in the report with its own cause. The missing maps folder is
// not created for them.
TEST_F(KitWalkTest, APlainFolderWithoutCounterpartFailsEveryCopyAndCreatesNothing) {
  WriteFile(kit + "maps/a.map", "a");
  WriteFile(kit + "maps/b.map", "b");
  WriteFile(kit + "locked.txt", "new");
  WriteFile(game + "locked.txt", "old");
  test::SetReadOnly(game + "locked.txt");
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(host.events, Join({Copied(game + "locked.txt"), Copied(InGameFolder("maps", "a.map")),
                               Copied(InGameFolder("maps", "b.map"))}));
  EXPECT_EQ(report.failedCopies, (std::vector<FailedCopy>{{game + "locked.txt", CopyFailure::ReadOnlyOrHidden},
                                                          {InGameFolder("maps", "a.map"), CopyFailure::MissingFolder},
                                                          {InGameFolder("maps", "b.map"), CopyFailure::MissingFolder}}));
  EXPECT_TRUE(report.copied.empty());
  EXPECT_FALSE(FileExists(game + "maps"));
  EXPECT_EQ(ReadText(game + "locked.txt"), "old");
}

// A folder's attributes may hold more than the directory bit, so the walk has to test that bit
// alone. Comparing the whole value would take these two folders for something else and lose their
// files.
TEST_F(KitWalkTest, FoldersWithFurtherAttributeBitsAreStillFolders) {
  // The file goes in before the folder is made read-only, since a read-only folder may refuse new
  // files.
  WriteFile(kit + "readonly/f.txt", "r");
  test::SetReadOnly(kit + "readonly");
  MakeDirs(game + "readonly");
  WriteFile(kit + "archived/f.txt", "a");
  MakeDirs(game + "archived");
  // Where the bits cannot be stored, the content check for this folder is left out; the check for
  // failed copies holds either way.
  bool xattrs = test::SetAttributeBits(kit + "archived", faDirectory | faArchive);
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(ReadText(game + "readonly/f.txt"), "r");
  if (xattrs) {
    EXPECT_EQ(ReadText(game + "archived/f.txt"), "a");
  }
  EXPECT_TRUE(report.failedCopies.empty());
}

// The walk has to add the separator itself. Joined without it, "game" and "a.txt" would give the
// file gamea.txt beside the installation folder.
TEST_F(KitWalkTest, InstallationFolderWithoutSeparator) {
  WriteFile(kit + "a.txt", "a");
  WriteFile(kit + "data/b.txt", "b");
  MakeDirs(game + "data");
  host.installDir = dir.path() + "/game";
  KitWalkReport report = RunPatchKit(host);
  EXPECT_EQ(ReadText(game + "a.txt"), "a");
  EXPECT_EQ(ReadText(game + "data/b.txt"), "b");
  EXPECT_FALSE(FileExists(dir / "gamea.txt"));
  // The added separator follows the installation folder's own text, and the events must show the
  // destinations in that same form.
  const char separator = SeparatorOf(host.installDir);
  EXPECT_EQ(host.events, Join({Copied(host.installDir + separator + "a.txt"),
                               Copied(host.installDir + separator + "data" + separator + "b.txt")}));
}

// Three ways to have no work: a kit with nothing but the program itself, a kit folder that does
// not exist, and a plain folder that the kit lacks. None counts as a failure or leaves an event.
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

// Only an archive that the package would change is refused for what it is: one that cannot
// be written or fails a check of its tables but is not older is left alone, and the walk goes
// on to the loose file after the patch folder. The preview foresees each outcome.
TEST(KitWalkArchiveLeftAlone, OnlyAnArchiveThatMustBePatchedIsRefused) {
  // A damage that the header's own checks cannot see, and one that they can.
  auto damageTables = [](ArchiveImage& image) {
    // Only the hash table is changed, so the version in the header can still be read. At 1.6 that
    // is enough to leave the archive alone; at 1.1 the patch needs the tables and must refuse
    // them.
    for (RPQHashEntry& entry : image.hashTable)
      if (!entry.IsFree()) entry.blockIndex = static_cast<std::int32_t>(image.header.hashTableSize);
  };
  // With the header itself failing, its version is not acted on: even an archive at 1.6 is refused
  // instead of being taken as up to date.
  auto damageHeader = [](ArchiveImage& image) { image.header.blockRingNext += 1; };
  struct Case {
    const char* what;
    std::uint32_t archiveMinor;  // the package is at 1.5
    std::function<void(ArchiveImage&)> damage;
    bool readOnly;
    bool journalBeside;
    PatchResult result;
  };
  // The package's 1.5 is the dividing line: minors 5 and 6 need no patch, minor 1 does. A nullptr
  // for the damage leaves the archive as it was built.
  const Case cases[] = {
      {"read-only at the package's version", 5, nullptr, true, false, PatchResult::UpToDate},
      {"newer, its tables damaged", 6, damageTables, false, false, PatchResult::UpToDate},
      {"read-only and older", 1, nullptr, true, false, PatchResult::ArchiveReadOnly},
      {"older, its tables damaged", 1, damageTables, false, false, PatchResult::ArchiveUnusable},
      {"newer, its header damaged", 6, damageHeader, false, false, PatchResult::ArchiveUnusable},
      // The header may be the cut-short update's until a rollback, which a read-only archive
      // cannot have.
      {"read-only at the package's version, an update cut short beside it", 5, nullptr, true, true,
       PatchResult::ArchiveReadOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RecordingHost host;
    host.kitDir = dir / "kit/";
    host.installDir = dir / "game/";
    const std::string archive = host.installDir + "sollowen/data/items.rpq";
    MakeDirs(host.installDir + "sollowen/data");
    ArchivePlan plan;
    ArchiveMember member;
    member.name = "a.txt";
    member.content = {'a'};
    member.versionMajor = 1;
    member.versionMinor = c.archiveMinor;
    plan.members = {member};
    plan.versionMajor = 1;
    plan.versionMinor = c.archiveMinor;
    std::optional<ArchiveImage> image = BuildArchive(plan);
    ASSERT_TRUE(image);
    // The damage is done to the image in memory, before it is written. The read-only attribute
    // comes after the write, which it would otherwise block.
    if (c.damage) c.damage(*image);
    ASSERT_TRUE(image->WriteFile(archive));
    if (c.journalBeside) WriteFile(archive + ".journal", "left by an update cut short");
    if (c.readOnly) test::SetReadOnly(archive);
    const test::Bytes b{'b'};
    const PackageEntry entry{"b.txt", b, 0, 1, 1, 5};
    MakeDirs(host.kitDir + "itemspatch");
    WritePatchPackage(host.kitDir + "itemspatch/", "items.rpq", 1, 5, std::span(&entry, 1));
    WriteFile(host.kitDir + "zz.txt", "after the patch folder");
    const test::Bytes before = test::ReadFile(archive);

    const KitWalkReport preview = RunPatchKit(host, KitWalkMode::Preview);
    const bool previewStopped = host.abort;
    // The preview raises the stop flag just as a run does. Left standing, it would end the run
    // before the patch folder and leave run.patches empty.
    host.abort = false;
    const KitWalkReport run = RunPatchKit(host);

    ASSERT_EQ(run.patches.size(), 1u);
    ASSERT_EQ(preview.patches.size(), 1u);
    EXPECT_EQ(run.patches[0].result, c.result);
    EXPECT_EQ(preview.patches[0].result, c.result);
    // Compared after both walks: whether refused or up to date, the archive keeps every byte.
    EXPECT_EQ(test::ReadFile(archive), before);
    if (c.journalBeside) {
      // The journal stays too: no rollback was begun on an archive that cannot be written.
      EXPECT_EQ(ReadText(archive + ".journal"), "left by an update cut short");
    }
    const bool leftAlone = c.result == PatchResult::UpToDate;
    EXPECT_EQ(host.abort, !leftAlone);
    EXPECT_EQ(previewStopped, !leftAlone);
    // The preview writes nothing, so the presence of zz.txt shows that the run itself went on past
    // the patch folder.
    EXPECT_EQ(FileExists(host.installDir + "zz.txt"), leftAlone);
    if (leftAlone) {
      EXPECT_TRUE(host.messages.empty());
      // The report gives the archive's own minor, not the package's: 6 for the newer archive with
      // damaged tables, not 5.
      EXPECT_EQ(run.patches[0].archiveMinor, c.archiveMinor);
      EXPECT_EQ(preview.copied, run.copied);
    } else {
      const std::string expected = c.result == PatchResult::ArchiveReadOnly ? messages::ArchiveReadOnly(archive)
                                                                            : std::string(messages::kArchiveUnusable);
      // Exactly one message after two walks: the preview reports a refusal through its result and
      // the stop flag, and leaves the message to the run.
      EXPECT_EQ(host.messages, std::vector<std::string>{expected});
    }
  }
}

// The text opens with the number of all failures, then gives one paragraph per cause with the
// names and what to do. A report without failures gives an empty text.
TEST(FailedCopiesMessage, NamesTheFirstFewOfEachCauseAndSaysWhatToDo) {
  EXPECT_EQ(FailedCopiesMessage({}), "");
  // A folder that the installation lacks is named once, with its number of files.
  KitWalkReport folders;
  // Grouped by folder, the three failures become two lines, maps with 2 files and music with 1,
  // while the opening line still counts 3 files.
  folders.failedCopies = {{"C:\\game\\maps\\a.map", CopyFailure::MissingFolder},
                          {"C:\\game\\maps\\b.map", CopyFailure::MissingFolder},
                          {"C:\\game\\music\\c.ogg", CopyFailure::MissingFolder}};
  EXPECT_EQ(FailedCopiesMessage(folders),
            "有 3 個檔案無法更新。\n\n"
            "安裝資料夾中沒有這些資料夾，其中的檔案無法更新：\nC:\\game\\maps\\（2 個檔案）\nC:\\game\\music\\（1 個檔案）\n"
            "請確認選擇的是Quiveran的安裝資料夾，或修補檔案是否適用於這個版本後，再執行一次更新。");
  KitWalkReport manyFolders;
  for (int i = 1; i <= 7; ++i)
    manyFolders.failedCopies.push_back({"d" + std::to_string(i) + "\\f", CopyFailure::MissingFolder});
  // Seven folders with one file each: d1 to d5 are named, and the closing line counts the other 2
  // as folders, not as files.
  EXPECT_NE(FailedCopiesMessage(manyFolders).find("d5\\（1 個檔案）\n……以及另外 2 個資料夾\n"), std::string::npos);

  // Causes in a fixed order, whatever the order of the failures.
  KitWalkReport mixed;
  // Given as other, in use, disk full, read-only; expected as read-only, in use, disk full, other.
  mixed.failedCopies = {{"o", CopyFailure::Other},
                        {"u", CopyFailure::InUse},
                        {"d", CopyFailure::DiskFull},
                        {"r", CopyFailure::ReadOnlyOrHidden}};
  EXPECT_EQ(FailedCopiesMessage(mixed),
            "有 4 個檔案無法更新。\n\n"
            "這些檔案是唯讀或隱藏檔案：\nr\n請取消這些檔案的唯讀或隱藏屬性後，再執行一次更新。\n\n"
            "這些檔案正在使用中：\nu\n請關閉Quiveran及其他使用這些檔案的程式後，再執行一次更新。\n\n"
            "磁碟空間不足，無法寫入這些檔案：\nd\n請確認磁碟空間足夠後，再執行一次更新。\n\n"
            "這些檔案無法寫入：\no\n請關閉Quiveran並確認安裝資料夾可以寫入後，再執行一次更新。");

  // Five named per cause, the rest counted.
  KitWalkReport many;
  // The limit applies to each cause on its own: f1 to f5 are named and 7 - 5 = 2 are counted,
  // while r, added last, is still named, and first. The opening line gives 7 + 1 = 8.
  for (int i = 1; i <= 7; ++i) many.failedCopies.push_back({"f" + std::to_string(i), CopyFailure::Other});
  many.failedCopies.push_back({"r", CopyFailure::ReadOnlyOrHidden});
  EXPECT_EQ(FailedCopiesMessage(many),
            "有 8 個檔案無法更新。\n\n"
            "這些檔案是唯讀或隱藏檔案：\nr\n請取消這些檔案的唯讀或隱藏屬性後，再執行一次更新。\n\n"
            "這些檔案無法寫入：\nf1\nf2\nf3\nf4\nf5\n……以及另外 2 個檔案\n"
            "請關閉Quiveran並確認安裝資料夾可以寫入後，再執行一次更新。");
}

}  // namespace
}  // namespace pellorin
