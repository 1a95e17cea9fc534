// What a kit author looks at before shipping, none of which writes anything: rpq kit check on
// kits sound, damaged and misnamed, rpq info on a package's index, rpq status on an
// installation with journals beside its archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KitFixture.h"
#include "RunRpq.h"
#include "archive/JournalFormat.h"
#include "common/FileAttributes.h"
#include "common/RecordingHost.h"
#include "common/StallingEvents.h"
#include "patch/ApplyPatch.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

// The fixture's kit, packed and with the program's file at its top.
struct ShippableKit : KitFixture {
  // The program's file goes in after packing because kit check reports a kit without Pellorin.exe
  // as a problem. With it in place, each case below starts from a sound kit and a failure comes
  // from that case's own change.
  ShippableKit() {
    Pack();
    WriteFile(kit + "/Pellorin.exe", Text("the program"));
  }
  // Seven zeros are fixed and the minor is appended, so the name has the eight digits of a real
  // step file for minors 1 to 9 only: Step(2) ends in /itemspatch/00000002.pb, while 10 would give
  // nine digits.
  std::string Step(std::uint32_t minor) const { return kit + "/itemspatch/0000000" + std::to_string(minor) + ".pb"; }
};

bool Says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each row damages or alters a fresh kit, runs the check on it and compares the folder before and
// after. A sound kit must pass with exit code 0, a faulty one must fail with 1, and neither may be
// touched.
TEST(RpqLook, KitCheckJudgesTheKitAndWritesNothing) {
  struct Case {
    const char* what;
    // Runs on the finished kit before the snapshot is taken, so what it alters is not mistaken for
    // something the check wrote.
    std::function<void(ShippableKit&)> change;
    // Adds the installation as a second path, which makes the check report what a run would do
    // there. The last case needs it: the kit is sound in itself, and only the installation without
    // its music folder makes the run fail.
    bool withInstall;
    int exitCode;
    // Parts that must each occur somewhere in standard output. Their order and the text between
    // them are not tested.
    std::vector<std::string> said;
  };
  // The damage to step files is chosen to reach different checks. Cutting one byte off step 2
  // leaves its member running past the end, while overwriting the file with 0xFF at its old size
  // keeps the bounds right, so only the data itself can be found wrong.
  const std::vector<Case> cases{
      {"sound",
       [](ShippableKit&) {},
       false,
       0,
       {"patch folder \"itemspatch\": index \"items.rpq\", target sollowen\\data\\items.rpq, package 1.2: sound\n",
        "  step 1: 00000001.pb, ", "  step 2: 00000002.pb, ", "kit check: sound; nothing was written\n"}},
      {"sound, with the installation",
       [](ShippableKit&) {},
       true,
       0,
       {"would be patched from 1.0 to 1.2 (step(s) 1, 2; 2 member(s))\n", "/readme.txt\" (new)\n",
        "  replaced \"data\\a.txt\" from 1.0 to 1.1\n", "  added \"data\\new\\c.txt\" at 1.2\n",
        "kit check: sound, and the run would succeed"}},
      {"a hidden entry is only noted",
       [](ShippableKit& k) {
         // An entry passed over for being hidden leaves the exit code at 0, unlike the misnamed
         // patch folder and the subfolder of a plain folder, which are passed over as problems and
         // fail the check.
         WriteFile(k.kit + "/.notes", Text("x"));
         SetAttributeBits(k.kit + "/.notes", 2);  // hidden on Windows too
       },
       false,
       0,
       {"passed over \"", "/.notes\": hidden, system or a volume label", "kit check: sound"}},
      {"a step's data file cut short",
       [](ShippableKit& k) { fs::resize_file(k.Step(2), fs::file_size(k.Step(2)) - 1); },
       false,
       1,
       {"NOT SOUND\n", "member \"data\\new\\c.txt\": its stored bytes run past the end of the data file"}},
      {"a step's data file missing",
       [](ShippableKit& k) { fs::remove(k.Step(1)); },
       false,
       1,
       {"  step 1: 00000001.pb, missing, 1 member(s)\n", "the data file \"00000001.pb\" is missing"}},
      {"a step's data garbled",
       [](ShippableKit& k) { WriteFile(k.Step(2), Bytes(fs::file_size(k.Step(2)), 0xFF)); },
       false,
       1,
       {"member \"data\\new\\c.txt\": its data "}},
      {"a patch folder misnamed",
       [](ShippableKit& k) {
         // By way of another name: a case-blind volume keeps the old case on a rename.
         fs::rename(k.kit + "/itemspatch", k.kit + "/moved");
         // The result differs from the right name in case alone, so this also holds the check to
         // an exact match: ItemsPatch must be reported, not accepted as itemspatch.
         fs::rename(k.kit + "/moved", k.kit + "/ItemsPatch");
       },
       false,
       1,
       {"problem: passed over \"", "/ItemsPatch/\": not a patch folder, though it looks like one"}},
      {"an index the table does not know",
       [](ShippableKit& k) { fs::rename(k.kit + "/itemspatch/items.rpq", k.kit + "/itemspatch/other.rpq"); },
       false,
       1,
       {"its patch index \"other.rpq\" names no archive the program knows"}},
      {"a subfolder of a plain folder",
       [](ShippableKit& k) { WriteFile(k.kit + "/music/more/a.ogg", Text("x")); },
       false,
       1,
       {"problem: passed over \"", "/music/more\": a subfolder of a plain folder: never copied"}},
      {"no program",
       [](ShippableKit& k) { fs::remove(k.kit + "/Pellorin.exe"); },
       false,
       1,
       {"problem: the kit holds no program (Pellorin.exe)"}},
      {"a copy the run would fail",
       [](ShippableKit& k) { fs::remove_all(k.install + "/music"); },
       true,
       1,
       {"fail \"", "/music/\": the installation has no such folder (1 file(s))\n", "or the run would not succeed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShippableKit k;
    c.change(k);
    // Taken after the change and before the run, so a difference at the end of the round can only
    // come from the check.
    const auto before = Snapshot(k.dir.path());
    std::vector<std::string> args{"kit", "check", k.kit};
    if (c.withInstall) args.push_back(k.install);
    const RpqResult checked = RunRpq(args);
    EXPECT_EQ(checked.exitCode, c.exitCode) << checked.out << checked.err;
    for (const std::string& part : c.said) EXPECT_TRUE(Says(checked.out, Shown(part))) << part << "\n" << checked.out;
    // Compares two truth values, so it works both ways: a failing kit must bring the message on
    // standard error, and a sound one must not.
    EXPECT_EQ(c.exitCode != 0, Says(checked.err, "the kit is not ready to ship")) << checked.err;
    EXPECT_EQ(Snapshot(k.dir.path()), before);
  }
}

// The installation is passed as well, since the run object and the members' from and to versions
// describe what would happen to it. A replaced member has its old version in from; an added one
// has null there.
TEST(RpqLook, KitCheckJsonCarriesTheRunAndEachMember) {
  ShippableKit k;
  const RpqResult checked = RunRpq({"kit", "check", "--json", k.kit, k.install});
  ASSERT_EQ(checked.exitCode, 0) << checked.err;
  // The doubled backslashes are JSON's own escaping: after C++ has read the literal, the output
  // must hold two backslashes for each one in the member's name.
  for (const char* part :
       {"\"sound\":true,\"program\":true", "\"target\":\"sollowen\\\\data\\\\items.rpq\",\"version\":\"1.2\"",
        "\"run\":{\"dryRun\":true", "\"result\":\"patched\"",
        "{\"name\":\"data\\\\a.txt\",\"change\":\"replaced\",\"from\":\"1.0\",\"to\":\"1.1\"}",
        "{\"name\":\"data\\\\new\\\\c.txt\",\"change\":\"added\",\"from\":null,\"to\":\"1.2\"}"})
    EXPECT_TRUE(Says(checked.out, part)) << part << "\n" << checked.out;
}

TEST(RpqLook, InfoOnAPackageIndexShowsThePackage) {
  ShippableKit k;
  const std::string index = k.kit + "/itemspatch/items.rpq";
  const RpqResult shown = RunRpq({"info", index});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // Read from the disk rather than written out, so the expected text follows the packed size if
  // the fixture's data or the compression changes.
  const std::string step1 = std::to_string(fs::file_size(k.Step(1)));
  // Anchored at the first byte, so nothing may be printed before the package line. The text stops
  // after the member's size, which leaves the rest of that line free to vary.
  EXPECT_TRUE(shown.out.starts_with("package      \"" + Shown(index) +
                                    "\"\ntarget       sollowen\\data\\items.rpq\n"
                                    "version      1.2\nmembers      2 in 2 step(s)\n"
                                    "step 1       data file 00000001.pb, " +
                                    step1 +
                                    " bytes\n"
                                    "  \"data\\a.txt\" version 1.1, 31 bytes, "))
      << shown.out;
  EXPECT_TRUE(Says(shown.out, "  \"data\\new\\c.txt\" version 1.2, 3000 bytes, ")) << shown.out;

  // Must run while both step files are present and the index is whole; the lines further down
  // remove and cut them in place.
  const RpqResult json = RunRpq({"info", "--json", index});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_TRUE(
      Says(json.out, "\"version\":\"1.2\",\"steps\":[{\"minor\":1,\"dataFile\":\"00000001.pb\",\"dataSize\":" + step1 +
                         ",\"written\":true,\"members\":[{\"name\":\"data\\\\a.txt\",\"version\":\"1.1\","
                         "\"fileSize\":31,"))
      << json.out;

  // Told by content, not by name: an archive named like an index is still an archive, and a
  // package whose step file is gone still shows, saying so.
  EXPECT_TRUE(Says(RunRpq({"info", k.archive}).out, "block ring")) << "archive";
  // Only the data file goes. The index still lists step 2, which is how info can name the missing
  // file.
  fs::remove(k.Step(2));
  EXPECT_TRUE(Says(RunRpq({"info", index}).out, "step 2       data file 00000002.pb, missing\n"));

  // Neither an archive nor a sound index: both are said.
  fs::resize_file(index, 30);
  // The index is now 30 bytes long, too short for either reading, and the message must give both
  // reasons in one line: first the archive's, then the index's.
  const RpqResult neither = RunRpq({"info", index});
  EXPECT_EQ(neither.exitCode, 1);
  EXPECT_TRUE(Says(neither.err, "\": not a sound archive: ")) << neither.err;
  EXPECT_TRUE(Says(neither.err, "; nor is it a sound patch index: it breaks the index's bounds\n")) << neither.err;
}

// Status only looks: whatever journals it finds, the archive and the journals must be the same
// afterwards. The snapshot taken before the run proves that nothing was rolled back or removed.
TEST(RpqLook, StatusReportsJournalsAndRollsNothingBack) {
  struct Case {
    const char* what;
    std::vector<std::string> journals;  // suffixes beside the archive
    // Changes the outcome for a journal set aside: without --verify it is reported with exit code
    // 0, with --verify the same kind of file makes the command fail with 1.
    bool verify;
    int exitCode;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases{
      {"sound", {}, true, 0, {"items.rpq\": version 1.0\n  sound\n"}},
      {"without --verify", {}, false, 0, {"items.rpq\": version 1.0\n"}},
      {"an update cut short",
       {".journal"},
       true,
       1,
       {"items.rpq\": version unknown until the update cut short is rolled back\n",
        "items.rpq.journal\": an update was cut short", "  not verified: an update was cut short"}},
      {"journals set aside",
       {".journal.stale", ".journal.stale-2"},
       false,
       0,
       {"items.rpq\": version 1.0\n", "  set aside \"", "items.rpq.journal.stale\": a journal made for another file",
        "items.rpq.journal.stale-2\": a journal made for another file"}},
      {"a journal set aside fails --verify", {".journal.stale"}, true, 1, {"was set aside as \""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFixture f;
    // The text is no valid journal, yet a file at the .journal name must still be reported as an
    // update cut short, and the archive's version as unknown.
    for (const std::string& suffix : c.journals) WriteFile(f.archive + suffix, Text("not a journal of ours"));
    const auto before = Snapshot(f.dir.path());
    std::vector<std::string> args{"status", f.install};
    if (c.verify) args.push_back("--verify");
    const RpqResult status = RunRpq(args);
    EXPECT_EQ(status.exitCode, c.exitCode) << status.out << status.err;
    // The path is spelled out here instead of taken from the fixture's archive, so the line also
    // checks where status looks below the installation folder.
    EXPECT_TRUE(status.out.starts_with("\"" + Shown(f.install + "/sollowen/data/items.rpq") + "\": ")) << status.out;
    for (const std::string& part : c.said) EXPECT_TRUE(Says(status.out, part)) << part << "\n" << status.out;
    EXPECT_EQ(Snapshot(f.dir.path()), before);
  }

  // A journal set aside is not a live one: journal stays null and updateUnderWay false, while the
  // file is listed under setAside and the version is still known.
  KitFixture f;
  WriteFile(f.archive + ".journal.stale", Text("x"));
  const RpqResult json = RunRpq({"status", "--json", f.install});
  EXPECT_TRUE(Says(json.out, "\"archives\":[{\"target\":\"sollowen\\\\data\\\\items.rpq\",")) << json.out;
  EXPECT_TRUE(Says(json.out, "\"version\":\"1.0\",\"journal\":null,\"updateUnderWay\":false,\"setAside\":[\""))
      << json.out;
  // A folder without a patchable archive is no error: the command says so and exits with 0.
  const RpqResult none = RunRpq({"status", f.install + "/music"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_TRUE(Says(none.out, "holds no archive that a kit can patch")) << none.out;
}

// Catches an update in the middle by running status from inside the patching code's own events.
// The same journal that would mean a cut-short update once the updater is gone must here be told
// as an update under way.
TEST(RpqLook, StatusTellsAnUpdateUnderWay) {
  KitFixture f;
  f.Pack();
  // Kept so that each round can start from the same unpatched archive.
  const Bytes before = ReadFile(f.archive);
  const std::string journal = JournalPathFor(f.archive);
  // The update stalled at each change in turn until its journal is on the disk.
  std::optional<RpqResult> status;
  // Which change comes first after the journal is written is not assumed; the stall moves one
  // change later each round until the journal is seen. The limit of 199 rounds ends the loop if
  // none ever appears, and the assertion below then fails.
  for (std::uint64_t point = 1; !status && point < 200; ++point) {
    // Undoes what the round before did to the archive; a patch that had gone through would leave
    // the next round nothing to update.
    WriteFile(f.archive, before);
    // Captures by reference and sets status only once the journal exists, so rounds that stall too
    // early leave it empty and the loop goes on.
    StallingEvents events(StallOn::Change, point, [&] {
      if (FileExists(journal)) status = RunRpq({"status", f.install, "--verify"});
    });
    RecordingHost host;
    host.kitDir = f.kit + "/";
    host.installDir = f.install + "/";
    // Declared after events and so destroyed before it, which keeps the events object alive for as
    // long as it is installed.
    const InstalledEvents installed(events);
    ApplyArchivePatch(host, "itemspatch");
  }
  ASSERT_TRUE(status);
  // Fails as the cut-short update does, since a version cannot be given and nothing was verified;
  // only the wording tells the two apart.
  EXPECT_EQ(status->exitCode, 1);
  EXPECT_TRUE(Says(status->out, "items.rpq\": version unknown while an update is under way\n")) << status->out;
  EXPECT_TRUE(Says(status->out, "items.rpq.journal\": an update is under way\n")) << status->out;
  EXPECT_TRUE(Says(status->out, "  not verified: another program is updating the archive")) << status->out;
}

}  // namespace
}  // namespace pellorin::test
