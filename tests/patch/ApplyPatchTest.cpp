/*
 * Exercises ApplyArchivePatch from start to end on real files in a fresh folder. The usual test
 * builds a Scene, writes an archive and a package into it, calls Apply, and then compares the
 * host's recorded events, its abort flag and the archive's bytes or version. A run that applies
 * shows the archive path and then pumps; a refused run ends in one message, sets abort and leaves
 * the bytes as they were. Damage is made by rewriting the package's files after a good package was
 * written, so the order in each test is archive, package, damage, snapshot, Apply.
 */
#include "patch/ApplyPatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ApplyPatchScene.h"
#include "archive/ArchiveBuilder.h"
#include "archive/JournalFormat.h"
#include "archive/LittleEndian.h"
#include "archive/RPQ.h"
#include "archive/RPQVerify.h"
#include "common/Compressed.h"
#include "common/FileAttributes.h"
#include "common/PatchIndexBytes.h"
#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "patch/Messages.h"
#include "patch/PatchPackage.h"
#include "platform/FileStream.h"
#include "platform/FindFile.h"

namespace pellorin {
namespace {

using test::Bytes;
using test::Item;
using test::Member;
using test::Message;
using test::Scene;

// Gives the member's text, or a marker in angle brackets, so that a table of expected contents can
// also say that a member must be absent.
std::string ReadMember(RPQ& archive, const std::string& name) {
  const RPQBlockEntry* block = archive.FindBlock(name);
  if (block == nullptr) return "<missing>";
  // ReadFile is handed no buffer length, so the buffer must be large enough beforehand. Taking the
  // larger of the two sizes covers a member whose stored form is longer than its content; the
  // resize below then cuts it to the bytes really read.
  std::string text(std::max(block->fileSize, block->storedSize), '\0');
  const std::int32_t read = archive.ReadFile(name, reinterpret_cast<std::uint8_t*>(text.data()));
  if (read < 0) return "<unreadable>";
  text.resize(static_cast<std::size_t>(read));
  return text;
}

// The lookup is case-sensitive, and the spelling is part of each row: Items.rpq and items.rpq both
// lead to one target, while Model.rpq is found and model.rpq is not.
TEST(ApplyPatchTest, TargetTableMatchesNamesExactly) {
  const std::vector<std::tuple<std::string, std::string, std::string>> rows{
      {"Items.rpq", "data\\items.rpq", "items.rpq"},
      {"items.rpq", "data\\items.rpq", "items.rpq"},
      {"ui007e_00.rpq", "data\\ui007e_00.rpq", "ui007e_00.rpq"},
      {"ui007f_01.rpq", "data\\ui007f_01.rpq", "ui007f_01.rpq"},
      {"ui025_02.rpq", "data\\ui025_02.rpq", "ui025_02.rpq"},
      {"Model.rpq", "Model.rpq", "Model.rpq"},
      {"Object.rpq", "Object.rpq", "Object.rpq"},
      {"minimap.rpq", "maps\\minimap.rpq", "minimap.rpq"},
  };
  for (const auto& [found, subpath, index] : rows) {
    const PatchTarget* target = FindPatchTarget(found);
    ASSERT_NE(target, nullptr) << found;
    EXPECT_EQ(target->archiveSubpath, subpath);
    EXPECT_EQ(target->indexName, index);
  }
  // Each of these differs from a known name by case or by a missing extension; a lookup that
  // folded case would find the first four.
  for (const char* unknown : {"ITEMS.rpq", "items.RPQ", "model.rpq", "Minimap.rpq", "items", ""}) {
    EXPECT_EQ(FindPatchTarget(unknown), nullptr) << unknown;
  }
}

TEST(ApplyPatchTest, OnlyTheFirstIndexFileTheSearchReturnsIsLookedAt) {
  // The same package is offered under different file names, so the outcome depends on the names in
  // the folder and on whether there is an archive, not on the package's content.
  struct Case {
    const char* what;
    std::vector<std::string> files;    // in the patch folder, besides the data files
    std::vector<std::string> folders;  // subfolders of the patch folder
    bool archive;
    enum { Applied, Skipped, Missing } outcome;
  };
  // The rows count on the search returning names in sorted order: .rpq and aaa.rpq come before
  // items.rpq, and zzz.rpq after it. When the first name is not in the table the run does not go
  // on to the second, so aaa.rpq hides a good items.rpq.
  const std::vector<Case> cases{
      {"table name", {"items.rpq"}, {}, true, Case::Applied},
      {"table name in another case resolves to the index", {"Items.rpq"}, {}, true, Case::Applied},
      {"spelling the table does not hold", {"ITEMS.rpq"}, {}, true, Case::Skipped},
      {"first of two is not in the table", {"aaa.rpq", "items.rpq"}, {}, true, Case::Skipped},
      {"first of two is in the table", {"items.rpq", "zzz.rpq"}, {}, true, Case::Applied},
      {"hidden files count", {".rpq", "items.rpq"}, {}, true, Case::Skipped},
      {"folders do not count", {"items.rpq"}, {"aaa.rpq"}, true, Case::Applied},
      {"no index file", {}, {"items.rpq"}, true, Case::Missing},
      {"no archive", {"items.rpq"}, {}, false, Case::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    if (c.archive) scene.WriteArchive(1, 1);
    // The index is written under a name that the search does not take for an index, copied to each
    // name of the case and then removed, so the folder ends up with exactly the names listed.
    scene.WritePackage(1, 2, {{"a.txt", "alpha", 1, 2}}, "package.tmp");
    for (const std::string& name : c.files) {
      std::filesystem::copy_file(scene.patchDir() + "package.tmp", scene.patchDir() + name);
    }
    std::filesystem::remove(scene.patchDir() + "package.tmp");
    for (const std::string& name : c.folders) test::MakeDirs(scene.patchDir() + name);
    const Bytes before = c.archive ? scene.ArchiveBytes() : Bytes{};

    scene.Apply();

    switch (c.outcome) {
      case Case::Applied:
        // The whole event list is compared, so a message of any kind would fail the case as well.
        EXPECT_EQ(scene.host.events, (std::vector<std::string>{"progress " + scene.shownArchivePath(), "pump"}));
        EXPECT_FALSE(scene.host.abort);
        EXPECT_EQ(scene.ArchiveVersion(), std::make_pair(1u, 2u));
        break;
      case Case::Skipped:
        // An unknown name is passed over in silence: no path shown, no message and no abort,
        // unlike the missing case below.
        EXPECT_TRUE(scene.host.events.empty());
        EXPECT_FALSE(scene.host.abort);
        EXPECT_EQ(scene.ArchiveBytes(), before);
        break;
      case Case::Missing:
        // A missing index file and a missing archive give the same message, and both stop the run
        // before the archive path is shown.
        EXPECT_EQ(scene.host.events, std::vector<std::string>{Message(messages::kArchiveMissing)});
        EXPECT_TRUE(scene.host.abort);
        // Without an archive there are no bytes to compare, and reading them would need a file
        // that the case left out.
        if (c.archive) {
          EXPECT_EQ(scene.ArchiveBytes(), before);
        }
        break;
    }
  }
}

TEST(ApplyPatchTest, InstallationFolderWithoutFinalSeparatorStillHoldsTheArchive) {
  Scene scene;
  scene.WriteArchive(1, 1);
  scene.WritePackage(1, 2, {{"a.txt", "alpha", 1, 2}});
  // Takes off the slash that Scene put at the end. archivePath() is built from the scene's own
  // folder and still names the real file, but shownArchivePath() joins onto installDir and would
  // now be wrong, so the test does not use it.
  scene.host.installDir.pop_back();
  scene.Apply();
  EXPECT_FALSE(scene.host.abort);
  EXPECT_EQ(scene.ArchiveVersion(), std::make_pair(1u, 2u));
}

TEST(ApplyPatchTest, ArchiveThatIsNotOlderIsLeftAlone) {
  // Archive version first, package version second: equal, a higher major with a lower minor, and
  // the same major with a higher minor. In the second, 2.0 against 1.9, comparing the minors alone
  // would wrongly apply the package.
  const std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>>> cases{
      {{1, 5}, {1, 5}}, {{2, 0}, {1, 9}}, {{1, 6}, {1, 5}}};
  for (const auto& [archive, package] : cases) {
    Scene scene;
    scene.WriteArchive(archive.first, archive.second);
    // The entry carries version 9.9, above both archive and package, to show that an entry's own
    // version does not make the run go ahead.
    scene.WritePackage(package.first, package.second, {{"a.txt", "alpha", 9, 9}});
    const Bytes before = scene.ArchiveBytes();
    scene.Apply();
    EXPECT_TRUE(scene.host.events.empty());
    EXPECT_FALSE(scene.host.abort);
    EXPECT_EQ(scene.ArchiveBytes(), before);
  }
}

// The members are offered step by step in file order, with the entry's own fields: the
// result is the archive that the same UpdateFile calls make, byte for byte.
TEST(ApplyPatchTest, WholePatchGivesTheArchiveOfTheSameUpdatesByteForByte) {
  // The archive starts at 1.1 with one member that no item names, two that items replace with
  // shorter or longer content, and one at minor 9 that is newer than the package's copy.
  const std::vector<ArchiveMember> members{Member("Data\\keep.txt", "kept as it is", 1, 1),
                                           Member("data\\same.bin", std::string(200, 's'), 1, 1),
                                           Member("grow.bin", "g", 1, 1), Member("newer.bin", "newer", 1, 9)};
  // With the archive at minor 1 and the package at 5, entries with minors 3 and 5 are offered;
  // minor 1 is not above the archive's and minor 7 is above the package's. The order here matters,
  // because the loop further down picks items by their index.
  const std::vector<Item> items{
      {"NEW\\One.dat", "first version of one", 1, 3},
      {"new\\one.dat", "second version of one, longer than the first", 1, 5},
      {"skipped.dat", "at the archive's minor", 1, 1},
      {"grow.bin", std::string(5000, 'G') + "grown", 1, 3},
      {"Data\\Same.bin", std::string(150, 't'), 1, 5},
      {"future.dat", "above the package's minor", 1, 7},
      {"newer.bin", "older than the archive's copy", 1, 3},
      {"two.raw", "stored as it is", 1, 5, false},
      {"TWO.RAW", "same version again, not written", 1, 5, false},
  };

  Scene scene;
  scene.WriteArchive(1, 1, members);
  scene.WritePackage(1, 5, items);
  scene.Apply();
  EXPECT_EQ(scene.host.events, (std::vector<std::string>{"progress " + scene.shownArchivePath(), "pump"}));
  EXPECT_FALSE(scene.host.abort);

  Scene expected;
  expected.WriteArchive(1, 1, members);
  {
    RPQ archive;
    ASSERT_EQ(archive.Open(expected.archivePath()), RPQ_OK);
    ASSERT_GE(archive.BeginUpdate(), 0);
    // The order in which the run visits the entries: step 3 gives indexes 0, 3 and 6, then step 5
    // gives 1, 4, 7 and 8, each in file order. Indexes 2 and 5 are left out because their minors,
    // 1 and 7, lie outside the range. Another order would lay out the archive differently and
    // break the byte comparison.
    for (std::size_t i : {0u, 3u, 6u, 1u, 4u, 7u, 8u}) {
      const Item& item = items[i];
      const Bytes stored = item.Stored();
      // RPQ_OK is expected also for the two offers that leave the archive's copy in place:
      // newer.bin at minor 3 against 9, and TWO.RAW at the version two.raw already has.
      ASSERT_EQ(archive.UpdateFile(item.name, stored.data(), static_cast<std::uint32_t>(stored.size()), item.Size(),
                                   item.Flags(), item.major, item.minor),
                RPQ_OK);
    }
    ASSERT_EQ(archive.Commit(), RPQ_OK);
    // The version is part of the bytes compared, so this side has to be raised to the package's
    // 1.5 by hand after the commit.
    ASSERT_EQ(archive.SetVersion(1, 5), RPQ_OK);
  }
  EXPECT_EQ(scene.ArchiveBytes(), expected.ArchiveBytes());

  // Equal bytes show only that both ways agree. The check of the structure and the reading of each
  // member below would catch an error that both have in common.
  EXPECT_TRUE(CheckArchiveFile(scene.archivePath(), ArchiveUse::Updating).empty());
  RPQ archive;
  ASSERT_EQ(archive.Open(scene.archivePath()), RPQ_OK);
  const std::vector<std::pair<std::string, std::string>> contents{
      {"data\\keep.txt", "kept as it is"}, {"new\\one.dat", items[1].text}, {"grow.bin", items[3].text},
      {"data\\same.bin", items[4].text},   {"newer.bin", "newer"},          {"two.raw", "stored as it is"},
      {"skipped.dat", "<missing>"},        {"future.dat", "<missing>"},
  };
  // Names are looked up in other cases than they were offered in, such as NEW\One.dat as
  // new\one.dat, so the lookup must ignore case.
  for (const auto& [name, text] : contents) EXPECT_EQ(ReadMember(archive, name), text) << name;
  // The member was written at step 3 and again at step 5 and must carry the later version;
  // newer.bin keeps its 9 because the offer at 3 was older.
  EXPECT_EQ(archive.FindBlock("new\\one.dat")->versionMinor, 5u);
  EXPECT_EQ(archive.FindBlock("newer.bin")->versionMinor, 9u);
}

// Which patch data files a run needs: exactly those of the steps it visits. With only those
// present it applies; without any one of them it refuses and writes nothing.
TEST(ApplyPatchTest, RunNeedsExactlyTheDataFilesOfTheVisitedSteps) {
  struct Case {
    const char* what;
    std::pair<std::uint32_t, std::uint32_t> archive, package;
    std::vector<std::uint32_t> minors;
    std::set<std::uint32_t> needed;
  };
  // A step is an entry minor above the archive's and not above the package's. In the second row
  // the run stops at 5 and does not ask for step 8; in the third, 2 and 5 are not above 6, so the
  // package's own minor 8 is the one step, though no entry has it. The last two rows visit no step
  // and still end at the package's version.
  const std::vector<Case> cases{
      {"entry minors 3, 5, 5", {1, 1}, {1, 5}, {3, 5, 5}, {3, 5}},
      {"ends at the largest entry minor", {1, 1}, {1, 8}, {3, 5}, {3, 5}},
      {"package step when no entry minor lies between", {1, 6}, {1, 8}, {2, 5}, {8}},
      {"higher major, minor not above the archive's", {1, 50}, {2, 3}, {3}, {}},
      {"no entries on an archive at minor 0", {1, 0}, {1, 4}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Item> items;
    for (std::uint32_t minor : c.minors) items.push_back({"m" + std::to_string(items.size()), "x", 1, minor});
    // Writes the full package and then deletes the data files that the case says are not needed,
    // and also the one named by withoutStep. With nullopt the comparison below is false for each
    // step, so only the unneeded files go.
    auto prepare = [&](Scene& scene, std::optional<std::uint32_t> withoutStep) {
      scene.WriteArchive(c.archive.first, c.archive.second);
      scene.WritePackage(c.package.first, c.package.second, items);
      for (const auto& file : std::filesystem::directory_iterator(scene.patchDir())) {
        const std::string name = file.path().filename().string();
        if (name.ends_with(".rpq")) continue;
        // Data files are named by their step in hexadecimal, and stoul stops at the dot:
        // 00000008.pb gives 8.
        const auto step = static_cast<std::uint32_t>(std::stoul(name, nullptr, 16));
        if (!c.needed.contains(step) || step == withoutStep) std::filesystem::remove(file.path());
      }
    };

    Scene applied;
    prepare(applied, std::nullopt);
    applied.Apply();
    EXPECT_FALSE(applied.host.abort);
    EXPECT_EQ(applied.ArchiveVersion(), c.package);
    EXPECT_EQ(applied.host.events.back(), "pump");

    // Withholds one needed file at a time in a new scene. Rows with an empty set have nothing to
    // withhold, so for them only the run above counts.
    for (std::uint32_t step : c.needed) {
      Scene refused;
      prepare(refused, step);
      const Bytes before = refused.ArchiveBytes();
      refused.Apply();
      EXPECT_TRUE(refused.host.abort) << "without step " << step;
      // The refusal must name the very file that was withheld, so the message has to follow the
      // step and not the index.
      EXPECT_EQ(refused.host.events.back(), refused.DamagedMessage(PatchDataFileName(step))) << "without step " << step;
      EXPECT_EQ(refused.ArchiveBytes(), before) << "without step " << step;
    }
  }
}

TEST(ApplyPatchTest, RefusedPackageOrArchiveIsLeftByteForByteUnchanged) {
  const Item good{"a.txt", "alpha", 1, 3};
  // Builds one index entry with exact numbers. The name field is written as given, so the caller
  // must put the closing zero byte into it.
  auto raw = [](std::string nameField, std::uint32_t minor, std::uint32_t offset, std::uint32_t size) {
    PatchEntry head;
    head.versionMajor = 1;
    head.versionMinor = minor;
    head.dataOffset = offset;
    head.storedSize = size;
    head.fileSize = size;  // stored as it is: only the case's own fault is in the entry
    return RawEntry(head, std::move(nameField));
  };
  // Writes an index of version 1.5 around the given entries, with ten bytes of data for step 3 and
  // ten for step 5. An entry that stays within ten bytes is in range, which leaves the case's own
  // numbers as the one reason to refuse.
  auto rawIndex = [&](Scene& scene, const std::vector<RawPatchEntry>& entries) {
    test::WriteFile(scene.patchDir() + "items.rpq", EncodePatchIndex(1, 5, entries));
    test::WriteFile(scene.patchDir() + "00000003.pb", std::string(10, 'd'));
    test::WriteFile(scene.patchDir() + "00000005.pb", std::string(10, 'd'));
  };
  struct PackageFile {
    std::string_view name;
  };
  struct Case {
    const char* what;
    // Runs after a plain archive of version 1.1 was written; a case that needs another archive
    // overwrites that one.
    std::function<void(Scene&)> prepare;
    // The archive's refusal, or the file of the package that the package's refusal names.
    std::variant<std::string_view, PackageFile> refusal;
    // False for what is refused before the path is shown: an index too short for its header, and
    // an archive that cannot be opened as one. Refusals found later come after the progress event.
    bool progress;             // whether the archive path was shown before the refusal
    bool holdArchive = false;  // another program holds the archive without sharing it
  };
  const std::vector<Case> cases{
      {"index shorter than its header", [](Scene& s) { test::WriteFile(s.patchDir() + "items.rpq", Bytes(15, 0)); },
       PackageFile{"items.rpq"}, false},
      {"index whose entry runs past its end",
       [&](Scene& s) {
         // The length is passed so that the zero byte stays in the string; built from the literal
         // alone, it would end before it.
         rawIndex(s, {raw(std::string("a\0", 2), 3, 0, 1)});
         const Bytes bytes = test::ReadFile(s.patchDir() + "items.rpq");
         test::WriteFile(s.patchDir() + "items.rpq", Bytes(bytes.begin(), bytes.end() - 1));
       },
       PackageFile{"items.rpq"}, true},
      {"entry past the end of its data file",
       [&](Scene& s) {
         // The first entry fits. The second starts at 6 and takes 5 bytes, ending at 11 in a data
         // file of 10, so the refusal must name step 5's file.
         rawIndex(s, {raw(std::string("a\0", 2), 3, 0, 1), raw(std::string("b\0", 2), 5, 6, 5)});
       },
       PackageFile{"00000005.pb"}, true},
      {"entry whose sum wraps 32 bits", [&](Scene& s) { rawIndex(s, {raw(std::string("a\0", 2), 3, 0xFFFFFFFF, 2)}); },
       PackageFile{"00000003.pb"}, true},
      {"name longer than 259 bytes", [&](Scene& s) { rawIndex(s, {raw(std::string(260, 'n') + '\0', 5, 0, 1)}); },
       PackageFile{"items.rpq"}, true},
      {"entry named as the list file", [&](Scene& s) { rawIndex(s, {raw(std::string("(LISTFILE)\0", 11), 5, 0, 1)}); },
       PackageFile{"items.rpq"}, true},
      {"data file of the last visited step missing",
       [&](Scene& s) {
         // Step 3 is complete here and could be written; the archive must nevertheless stay
         // unchanged because a later step lacks its file.
         s.WritePackage(1, 5, {good, {"b.txt", "beta", 1, 5}});
         std::filesystem::remove(s.patchDir() + "00000005.pb");
       },
       PackageFile{"00000005.pb"}, true},
      {"archive without a list file",
       [&](Scene& s) {
         ArchivePlan plan;
         plan.versionMajor = plan.versionMinor = 1;
         plan.listFile = false;
         s.WriteArchive(plan);
         s.WritePackage(1, 5, {good});
       },
       messages::kArchiveUnusable, true},
      {"archive that is not an archive",
       [&](Scene& s) {
         test::WriteFile(s.archivePath(), std::string(100, 'x'));
         s.WritePackage(1, 5, {good});
       },
       messages::kArchiveUnusable, false},
      {"archive whose free slot still carries an offered name's hashes",
       [&](Scene& s) {
         ArchivePlan plan;
         plan.versionMajor = plan.versionMinor = 1;
         plan.hashTableSize = 64;
         auto image = BuildArchive(plan);
         ASSERT_TRUE(image);
         RPQ hasher;
         const std::string ghost = "ghost.txt";
         // The name's home slot: hash 0 masked to the 64 slots of the table. The slot stays free
         // but is given the three hashes of ghost.txt, a state that BuildArchive does not produce
         // by itself.
         RPQHashEntry& home = image->hashTable[hasher.HashName(ghost, 0) & 63];
         // If another entry landed in this slot, the lines below would spoil that entry and the
         // case would test something else.
         ASSERT_TRUE(home.IsFree());
         home.hashA = hasher.HashName(ghost, 0);
         home.hashB = hasher.HashName(ghost, 1);
         home.hashC = hasher.HashName(ghost, 2);
         ASSERT_TRUE(image->WriteFile(s.archivePath()));
         s.WritePackage(1, 5, {good, {ghost, "boo", 1, 5}});
       },
       messages::kArchiveUnusable, true},
      {"archive held by another program", [&](Scene& s) { s.WritePackage(1, 5, {good}); }, messages::kArchiveUnusable,
       false, true},
      {"no room for the new members",
       [&](Scene& s) {
         s.WriteArchive(1, 1, {Member("old.txt", "o", 1, 1)}, 4);  // two of three usable block entries taken
         // Two names are new, a.txt and b.txt, and one block entry is left. OLD.TXT replaces
         // old.txt and needs none, so the package is one entry short.
         s.WritePackage(1, 5, {good, {"b.txt", "beta", 1, 5}, {"OLD.TXT", "p", 1, 5}});
       },
       messages::kArchiveFull, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.WriteArchive(1, 1);
    c.prepare(scene);
    // Read before the holder is made, because an exclusive holder would also keep the test itself
    // from reading the file.
    const Bytes before = scene.ArchiveBytes();
    std::optional<TFileStream> holder;
    if (c.holdArchive) holder.emplace(scene.archivePath(), fmShareExclusive);

    scene.Apply();

    std::vector<std::string> expected;
    if (c.progress) expected.push_back("progress " + scene.shownArchivePath());
    const auto* file = std::get_if<PackageFile>(&c.refusal);
    expected.push_back(file ? scene.DamagedMessage(file->name) : Message(std::get<std::string_view>(c.refusal)));
    EXPECT_EQ(scene.host.events, expected);
    EXPECT_TRUE(scene.host.abort);
    // The holder must let go before the archive can be read for the comparison.
    holder.reset();
    EXPECT_EQ(scene.ArchiveBytes(), before);
  }
}

// A package whose entries are not what they say is refused whole, also when it is found out
// only after earlier steps were written: the archive is then rolled back to its bytes and
// length before the package. Step 3 replaces a member in place, adds one and moves one behind
// the data; step 5 holds the entries that each case damages.
TEST(ApplyPatchTest, DamagedPackageIsRefusedWholeAndTheArchiveIsLeftAsItWas) {
  const std::vector<ArchiveMember> members{Member("keep.txt", "kept as it is", 1, 1),
                                           Member("inplace.bin", std::string(300, 'i'), 1, 1),
                                           Member("grow.bin", "g", 1, 1)};
  const std::vector<Item> items{
      {"inplace.bin", std::string(200, 'j'), 1, 3},
      {"n3.dat", "new in step three", 1, 3},
      {"grow.bin", std::string(5000, 'G') + "grown", 1, 3},
      {"raw.bin", "stored as it is", 1, 5, false},
      {"keep.txt", "a newer keep", 1, 5},
      {"bad.dat", "the entry that the cases damage, " + std::string(400, 'b'), 1, 5},
  };
  // Positions in items, used also as positions in the written index, which keeps the same order.
  // Moving an item means changing these as well.
  constexpr std::size_t kRaw = 3, kKeep = 4, kBad = 5;
  // Byte offsets of 32-bit fields, counted from the start of an entry in the index file.
  enum Field : std::size_t { Flags = 8, DataOffset = 12, StoredSize = 16, FileSize = 20 };
  const auto index = [](const Scene& s) { return s.patchDir() + "items.rpq"; };
  const auto step5 = [](const Scene& s) { return s.patchDir() + PatchDataFileName(5); };
  // Rewrites one field of one entry in the index on disk; value receives the old number and
  // returns the new one. The index is loaded again on each call to find the entry's position, so
  // it must still load after any earlier change in the same case.
  const auto setField = [&](Scene& s, std::size_t entry, Field field, auto value) {
    Bytes bytes = test::ReadFile(index(s));
    const std::size_t at = PatchIndex::Load(index(s))->Entries()[entry].position + field;
    const std::uint32_t old = LoadLE32(bytes, at);
    StoreLE32(bytes, at, value(old));
    test::WriteFile(index(s), bytes);
  };
  // Returns a copy of the entry, since the index it is read from is gone when the call ends.
  const auto entryOf = [&](const Scene& s, std::size_t entry) { return PatchIndex::Load(index(s))->Entries()[entry]; };
  struct Case {
    const char* what;
    std::function<void(Scene&)> damage;
    const char* file;              // the file that the refusal names
    std::vector<Item> items = {};  // the package's items, when not the ones above
  };
  auto storedReplacement = items;
  // keep.txt is compressed in the archive, so offering it uncompressed contradicts the member it
  // would replace. Nothing on disk is damaged in this case; the items themselves differ.
  storedReplacement[kKeep].compressed = false;
  const std::vector<Case> cases{
      {"a bit flipped in a compressed stream's end marker",
       [&](Scene& s) {
         Bytes data = test::ReadFile(step5(s));
         const PatchEntry bad = entryOf(s, kBad);
         // The last byte of the entry's stored data, where the compressed stream ends; the sizes
         // and offsets in the index stay right, so only unpacking can show the change.
         data[bad.dataOffset + bad.storedSize - 1] ^= 0x80;
         test::WriteFile(step5(s), data);
       },
       "00000005.pb"},
      {"a compressed entry whose fileSize is one more than its stream gives",
       [&](Scene& s) { setField(s, kBad, FileSize, [](std::uint32_t v) { return v + 1; }); }, "00000005.pb"},
      {"a compressed entry whose fileSize is one less",
       [&](Scene& s) { setField(s, kBad, FileSize, [](std::uint32_t v) { return v - 1; }); }, "00000005.pb"},
      {"a stored entry whose storedSize disagrees with its fileSize",
       [&](Scene& s) { setField(s, kRaw, FileSize, [](std::uint32_t v) { return v + 1; }); }, "items.rpq"},
      {"a fileSize of 2^31", [&](Scene& s) { setField(s, kBad, FileSize, [](std::uint32_t) { return 1u << 31; }); },
       "items.rpq"},
      {"a storedSize of 2^31", [&](Scene& s) { setField(s, kBad, StoredSize, [](std::uint32_t) { return 1u << 31; }); },
       "00000005.pb"},
      {"a compressed entry with no stored bytes",
       [&](Scene& s) { setField(s, kBad, StoredSize, [](std::uint32_t) { return 0u; }); }, "00000005.pb"},
      {"an index whose dataOffset points one byte into the stream",
       [&](Scene& s) {
         // Moving the start up by one and the size down by one keeps the end where it was. The
         // entry still lies within its data file, so a range check alone would let it through.
         setField(s, kBad, DataOffset, [](std::uint32_t v) { return v + 1; });
         setField(s, kBad, StoredSize, [](std::uint32_t v) { return v - 1; });
       },
       "00000005.pb"},
      {"an index cut short",
       [&](Scene& s) {
         const Bytes bytes = test::ReadFile(index(s));
         test::WriteFile(index(s), Bytes(bytes.begin(), bytes.end() - 3));
       },
       "items.rpq"},
      {"a data file cut short",
       [&](Scene& s) {
         const Bytes data = test::ReadFile(step5(s));
         test::WriteFile(step5(s), Bytes(data.begin(), data.end() - 1));
       },
       "00000005.pb"},
      {"a stored entry that would replace a member, which the archive marks compressed", [](Scene&) {}, "items.rpq",
       storedReplacement},
  };

  // The undamaged package must apply first; otherwise the refusals below could come from the
  // package itself and prove nothing about the damage.
  Scene sound;
  sound.WriteArchive(1, 1, members);
  sound.WritePackage(1, 5, items);
  sound.Apply();
  ASSERT_FALSE(sound.host.abort) << "the package itself must apply";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.WriteArchive(1, 1, members);
    scene.WritePackage(1, 5, c.items.empty() ? items : c.items);
    c.damage(scene);
    const Bytes before = scene.ArchiveBytes();

    scene.Apply();

    EXPECT_EQ(scene.host.events,
              (std::vector<std::string>{"progress " + scene.shownArchivePath(), scene.DamagedMessage(c.file)}));
    EXPECT_TRUE(scene.host.abort);
    EXPECT_EQ(scene.ArchiveBytes(), before);
    // A finished rollback must also take its journal away, not just restore the archive's bytes.
    EXPECT_FALSE(test::FileExists(JournalPathFor(scene.archivePath())));
  }
}

// A step with megabytes to check is checked on worker threads while the next step is written:
// one damaged entry among many is found all the same, wherever it lies, and both steps are
// taken back; the same package undamaged applies.
TEST(ApplyPatchTest, ADamagedEntryAmongMegabytesOfAStepIsFoundAllTheSame) {
  // Step 3 unpacks to 96 times 64 KiB, which is 6 MiB; the repeated letters keep the stored
  // streams small.
  std::vector<Item> items;
  for (int i = 0; i < 96; ++i) {
    items.push_back({"big" + std::to_string(i) + ".dat", std::string(64 << 10, static_cast<char>('a' + i % 26)), 1, 3});
  }
  const std::size_t inStepThree = items.size();
  // Step 5 replaces the first member of step 3. When entry 0 is the damaged one, its content would
  // not survive in the final archive, and the package must be refused all the same.
  items.push_back({"big0.dat", "replaced in step five", 1, 5});
  items.push_back({"five.dat", "new in step five", 1, 5});
  // The first entry, one in the middle, the last of step 3 (95), and 96, which lies past step 3
  // and stands for no damage.
  for (const std::size_t damaged : {std::size_t{0}, std::size_t{57}, inStepThree - 1, inStepThree}) {
    SCOPED_TRACE(damaged);
    Scene scene;
    // The package adds 97 names, more than the 64 slots a scene's archive has by default, so a
    // larger table is asked for.
    scene.WriteArchive(1, 1, {}, 256);
    scene.WritePackage(1, 5, items);
    if (damaged < inStepThree) {
      const std::string dataFile = scene.patchDir() + PatchDataFileName(3);
      Bytes data = test::ReadFile(dataFile);
      const PatchEntry entry = PatchIndex::Load(scene.patchDir() + "items.rpq")->Entries()[damaged];
      data[entry.dataOffset + entry.storedSize - 1] ^= 0x80;  // the stream's end marker
      test::WriteFile(dataFile, data);
    }
    const Bytes before = scene.ArchiveBytes();
    scene.Apply();
    EXPECT_EQ(scene.host.abort, damaged < inStepThree);
    if (damaged < inStepThree) {
      EXPECT_EQ(scene.host.events.back(), scene.DamagedMessage(PatchDataFileName(3)));
      EXPECT_EQ(scene.ArchiveBytes(), before);
    } else {
      EXPECT_EQ(scene.ArchiveVersion(), std::make_pair(1u, 5u));
    }
  }
}

// The table of 4 leaves room for one more member, as in the refused case of a full archive. Here
// New.txt and NEW.TXT are one member and OLD.TXT replaces an old one, so counting entries instead
// of distinct names would refuse a package that fits.
TEST(ApplyPatchTest, NewMembersDifferingOnlyInCaseNeedOneBlockEntry) {
  Scene scene;
  scene.WriteArchive(1, 1, {Member("old.txt", "o", 1, 1)}, 4);
  scene.WritePackage(1, 5, {{"New.txt", "one", 1, 3}, {"NEW.TXT", "two", 1, 5}, {"OLD.TXT", "p", 1, 5}});
  scene.Apply();
  EXPECT_FALSE(scene.host.abort);
  RPQ archive;
  ASSERT_EQ(archive.Open(scene.archivePath()), RPQ_OK);
  EXPECT_EQ(ReadMember(archive, "new.txt"), "two");
  EXPECT_EQ(ReadMember(archive, "old.txt"), "p");
}

TEST(ApplyPatchTest, IndexThatCannotBeOpenedRaisesTheStreamErrorAndWritesNothing) {
  Scene scene;
  scene.WriteArchive(1, 1);
  scene.WritePackage(1, 5, {{"a.txt", "alpha", 1, 3}});
  const Bytes before = scene.ArchiveBytes();
  {
    // Held without sharing, the index exists and is found but cannot be opened. That reaches the
    // caller as an exception, not as a message to the host.
    const TFileStream holder(scene.patchDir() + "items.rpq", fmShareExclusive);
    EXPECT_THROW(scene.Apply(), EFOpenError);
  }
  EXPECT_EQ(scene.ArchiveBytes(), before);
  // The archive was released: it can be opened exclusively again.
  EXPECT_NO_THROW(TFileStream(scene.archivePath(), fmShareExclusive));
}

// A read-only archive is refused as Windows refuses a read-only file, also to root, and the
// message names it: marked read-only (on Linux its permission bits) or by its stored
// attribute bits.
TEST(ApplyPatchTest, AReadOnlyArchiveIsRefusedByName) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> mark;  // false: the host cannot mark it so
  };
  const Case cases[] = {
      {"read-only",
       [](const std::string& path) {
         test::SetReadOnly(path);
         return true;
       }},
      {"read-only attribute bit", [](const std::string& path) { return test::SetAttributeBits(path, faReadOnly); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.WriteArchive(1, 1);
    scene.WritePackage(1, 5, {{"a.txt", "alpha", 1, 3}});
    // Where the host cannot set the mark, the case would run on an ordinary archive and apply, so
    // it is passed over.
    if (!c.mark(scene.archivePath())) continue;
    const Bytes before = scene.ArchiveBytes();
    scene.Apply();
    EXPECT_EQ(scene.host.messages, std::vector<std::string>{messages::ArchiveReadOnly(scene.shownArchivePath())});
    EXPECT_TRUE(scene.host.abort);
    EXPECT_EQ(scene.ArchiveBytes(), before);
  }
}

// Another run reading the same package (both take its files for reading) is no fault of it.
TEST(ApplyPatchTest, APackageThatAnotherRunIsReadingStillApplies) {
  Scene scene;
  scene.WriteArchive(1, 1);
  scene.WritePackage(1, 5, {{"a.txt", "alpha", 1, 3}});
  // This sharing mode lets others read but not write, so the run succeeds only if it opens the
  // package for reading and tolerates other readers. Step 3 is the one step visited, hence the one
  // data file held.
  const TFileStream index(scene.patchDir() + "items.rpq", fmShareDenyWrite);
  const TFileStream data(scene.patchDir() + PatchDataFileName(3), fmShareDenyWrite);
  scene.Apply();
  EXPECT_TRUE(scene.host.messages.empty());
  EXPECT_FALSE(scene.host.abort);
}

// A member refused after others were written (here: it would carry the file to 2 GiB): the
// run stops with a message and the members written so far are rolled back, so that the
// archive is what it was and a later run applies the package again.
TEST(ApplyPatchTest, RefusalAfterEarlierWritesPutsTheArchiveBack) {
  Scene scene;
  ArchivePlan plan;
  plan.members = {Member("old.txt", "o", 1, 1)};
  plan.versionMajor = plan.versionMinor = 1;
  // big.bin is 2 MiB and would end beyond 0x80100000, past the limit, while the small a.txt of
  // step 3 still fits and is written first.
  plan.dataStart = 0x7FF00000;  // 1 MiB below 2 GiB; the gap is a hole
  scene.WriteArchive(plan);
  // big.bin is stored uncompressed on purpose: two MiB of one letter would pack to a small stream
  // and stay below the limit.
  scene.WritePackage(1, 5, {{"a.txt", "alpha", 1, 3}, {"big.bin", std::string(2 << 20, 'b'), 1, 5, false}});
  // The archive is mostly a hole: compare its head and what lies from the data on.
  auto headAndTail = [&] {
    std::ifstream in(scene.archivePath(), std::ios::binary);
    std::string head(kArchiveHeadSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Skips the hole, so the comparison does not have to read nearly 2 GiB of zeros. Reading on to
    // the end of the file means that leftover bytes behind the old data would show.
    in.seekg(plan.dataStart);
    return head + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string before = headAndTail();

  scene.Apply();

  EXPECT_EQ(scene.host.events,
            (std::vector<std::string>{"progress " + scene.shownArchivePath(), Message(messages::kArchiveWriteFailed)}));
  EXPECT_TRUE(scene.host.abort);
  EXPECT_EQ(headAndTail(), before);
  // before holds the head and the tail together, so taking off the head's size leaves the length
  // of the data, and the file must end exactly there.
  EXPECT_EQ(std::filesystem::file_size(scene.archivePath()), plan.dataStart + before.size() - kArchiveHeadSize);
}

}  // namespace
}  // namespace pellorin
