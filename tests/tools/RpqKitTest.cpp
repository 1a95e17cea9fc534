// rpq pack, then rpq apply-kit on a kit and an installation made by the tests, then verify:
// the headless run of the program, its progress and its messages on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "KitFixture.h"
#include "RunRpq.h"
#include "common/FileAttributes.h"
#include "support/Lzo.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

// A folder that looks like the other one (a kit given for the installation, or the other way
// round) is told by what it holds: the program and patch folders for a kit, the archives below
// sollowen for an installation.
TEST(RpqKit, ApplyKitRefusesAKitOrInstallationThatIsNoneAndWritesNothing) {
  struct Case {
    const char* what;
    // The arguments after apply-kit, once the case has laid out what it needs.
    std::function<std::vector<std::string>(KitFixture&)> args;
    std::string said;
  };
  const auto kitLike = [](KitFixture& f, const std::string& part) {
    const std::string other = f.dir / "other";
    MakeDirs(other + "/sollowen");
    WriteFile(other + "/" + part, Text("of a kit"));
    return other;
  };
  const std::vector<Case> cases{
      {"installation missing",
       [](KitFixture& f) {
         return std::vector<std::string>{f.kit, f.dir / "nowhere"};
       },
       "/nowhere\": the installation folder does not exist\n"},
      {"installation is a file",
       [](KitFixture& f) {
         return std::vector<std::string>{f.kit, f.archive};
       },
       "items.rpq\": the installation folder is not a folder\n"},
      {"kit missing",
       [](KitFixture& f) {
         return std::vector<std::string>{f.dir / "nokit", f.install};
       },
       "/nokit\": the kit does not exist\n"},
      {"arguments swapped",
       [](KitFixture& f) {
         return std::vector<std::string>{f.install, f.kit};
       },
       "/game\": looks like an installation of Quiveran, not a kit: it holds the archive \""},
      // The usual kit carries loose game files in a plain folder sollowen: the installation's
      // old files would go over the kit's new ones, and its programs into the kit.
      {"arguments swapped, the kit with a plain folder sollowen, even forced",
       [](KitFixture& f) {
         WriteFile(f.kit + "/sollowen/config.ini", Text("new"));
         WriteFile(f.install + "/sollowen/config.ini", Text("old"));
         return std::vector<std::string>{f.install, f.kit, "--force"};
       },
       "/game\": looks like an installation of Quiveran, not a kit: it holds the archive \""},
      {"installation holding the program",
       [&](KitFixture& f) {
         return std::vector<std::string>{f.kit, kitLike(f, "Pellorin.exe")};
       },
       "/other\": looks like a patch kit, not an installation: it holds the program \""},
      {"installation holding a patch folder, even forced",
       [&](KitFixture& f) {
         return std::vector<std::string>{f.kit, kitLike(f, "Modelpatch/Model.rpq"), "--force"};
       },
       "/other\": looks like a patch kit, not an installation: it holds the patch folder \""},
      {"the kit itself",
       [](KitFixture& f) {
         return std::vector<std::string>{f.kit, f.kit + "/"};
       },
       "/kit/\": the installation folder is the kit \""},
      {"inside the kit, even forced",
       [](KitFixture& f) {
         return std::vector<std::string>{f.kit, f.kit + "/music/../music", "--force"};
       },
       "or lies inside it (are KIT and INSTALL the wrong way round?)\n"},
      {"no sollowen folder",
       [](KitFixture& f) {
         return std::vector<std::string>{f.kit, f.install + "/music"};
       },
       "/music\": does not look like an installation of Quiveran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFixture f;
    f.Pack();
    std::vector<std::string> args{"apply-kit"};
    for (const std::string& arg : c.args(f)) args.push_back(arg);
    const auto before = Snapshot(f.dir.path());
    const RpqResult run = RunRpq(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.starts_with("rpq: \"")) << run.err;
    EXPECT_NE(run.err.find(Shown(c.said)), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(f.dir.path()), before);
  }

  // --force lifts the last check only.
  KitFixture f;
  const RpqResult forced = RunRpq({"apply-kit", f.kit, f.install + "/music", "--force"});
  EXPECT_EQ(ReadFile(f.install + "/music/readme.txt"), Text("loose"));
  EXPECT_EQ(forced.exitCode, 1) << forced.err;  // music/music is missing there

  // A folder of the game whose name merely ends in "patch" makes no kit of it.
  WriteFile(f.install + "/autopatch/notes.txt", Text("the game's own"));
  const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(RpqKit, KitInitPutsTheProgramInANewKitAndTheRunPassesItOver) {
  const std::string built = std::string(getenv("PELLORIN_BUILD_DIR")) + "/src/app/Pellorin";
  if (!FileExists(built)) GTEST_SKIP() << "the program is not built";
  TempDir dir;
  const std::string kit = dir / "new/kit";
  const RpqResult made = RunRpq({"kit", "init", kit, "--program", built});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(ReadFile(kit + "/Pellorin"), ReadFile(built));
  EXPECT_NE(fs::status(kit + "/Pellorin").permissions() & fs::perms::owner_exec, fs::perms::none);

  const RpqResult again = RunRpq({"kit", "init", kit});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("/kit/Pellorin\": the kit already holds the program (--program FILE replaces it)"),
            std::string::npos)
      << again.err;

  // A Windows build of the program keeps the name the walk knows it by.
  WriteFile(dir / "Pellorin-0.1.EXE", Text("MZ"));
  ASSERT_EQ(RunRpq({"kit", "init", dir / "winkit", "--program", dir / "Pellorin-0.1.EXE"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "winkit/Pellorin.exe"), Text("MZ"));

  WriteFile(kit + "/readme.txt", Text("loose"));
  MakeDirs(dir / "game/sollowen");
  const RpqResult run = RunRpq({"apply-kit", kit, dir / "game"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "game/readme.txt"), Text("loose"));
  EXPECT_FALSE(FileExists(dir / "game/Pellorin"));

  // --program on a kit replaces its program, and nothing else: the host's program goes, as it
  // would otherwise be installed into the game.
  const auto others = [&] {
    auto all = Snapshot(kit);
    all.erase(kit + "/Pellorin");
    all.erase(kit + "/Pellorin.exe");
    return all;
  };
  const auto before = others();
  const RpqResult replaced = RunRpq({"kit", "init", kit, "--program", dir / "Pellorin-0.1.EXE"});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(ReadFile(kit + "/Pellorin.exe"), Text("MZ"));
  EXPECT_FALSE(FileExists(kit + "/Pellorin"));
  EXPECT_EQ(others(), before);
  EXPECT_EQ(replaced.err, "");
}

// kit init makes a kit in a new or an empty folder only: the program put into a folder of other
// things would make a run install all of them.
TEST(RpqKit, KitInitRefusesAFolderThatHoldsFilesButNoProgram) {
  TempDir dir;
  WriteFile(dir / "Pellorin.exe", Text("MZ"));
  WriteFile(dir / "notes/todo.txt", Text("mine"));
  MakeDirs(dir / "empty");
  const RpqResult refused = RunRpq({"kit", "init", dir / "notes", "--program", dir / "Pellorin.exe"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "rpq: \"" + Shown(dir / "notes") +
                             "\": is not empty and holds no program, so it is no kit; kit init makes a kit in a new "
                             "or an empty folder\n");
  EXPECT_EQ(FolderNames(dir / "notes"), std::vector<std::string>{"todo.txt"});
  EXPECT_EQ(RunRpq({"kit", "init", dir / "empty", "--program", dir / "Pellorin.exe"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "empty/Pellorin.exe"), Text("MZ"));
}

TEST(RpqKit, PackApplyKitVerify) {
  KitFixture f;
  f.Pack();

  const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Plain lines on a file: each progress text with its count, then the completion message,
  // which is no error.
  const std::string archiveShown = Shown(f.install + "/sollowen/data/items.rpq");
  EXPECT_EQ(run.err, "archive " + archiveShown + "\nmember 1/2 data\\a.txt\nmember 2/2 data\\new\\c.txt\n" +
                         "file 1/2 " + Shown(f.install + "/music/theme.ogg") + "\nfile 2/2 " +
                         Shown(f.install + "/readme.txt") + "\n" + "Quiveran更新: 檔案更新完成!\n");
  EXPECT_EQ(run.out, "archive \"" + archiveShown + "\": patched from 1.0 to 1.2 (step(s) 1, 2; 2 member(s))\n" +
                         "2 file(s) copied, 0 failed\n");
  EXPECT_EQ(ReadFile(f.install + "/readme.txt"), Text("loose"));
  EXPECT_EQ(ReadFile(f.install + "/music/theme.ogg"), Text("plain"));

  const RpqResult verified = RunRpq({"verify", f.archive});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  const RpqResult info = RunRpq({"info", "--json", f.archive});
  EXPECT_NE(info.out.find("\"versionMajor\":1,\"versionMinor\":2"), std::string::npos) << info.out;

  const std::string out = f.dir / "out";
  f.Expect({"extract", f.archive, "-C", out});
  EXPECT_EQ(ReadFile(out + "/data/a.txt"), Text("second a, longer than the first"));
  EXPECT_EQ(ReadFile(out + "/data/b.txt"), Text("first b"));
  EXPECT_EQ(ReadFile(out + "/data/new/c.txt"), Text(std::string(3000, 'c')));
  const RpqResult list = RunRpq({"list", f.archive});
  EXPECT_NE(list.out.find("1.1        data\\a.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("1.2        data\\new\\c.txt"), std::string::npos) << list.out;

  // The archive now carries the package's version: a second run leaves it as it is. The
  // separators typed after KIT and INSTALL are not doubled in the paths shown.
  const Bytes patched = ReadFile(f.archive);
  const RpqResult again = RunRpq({"apply-kit", f.kit + "/", f.install + "//"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadFile(f.archive), patched);
  EXPECT_NE(again.err.find("file 1/2 " + Shown(f.install + "/music/theme.ogg") + "\n"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, "archive \"" + archiveShown + "\": already up to date (1.2; the package is 1.2)\n" +
                           "2 file(s) copied, 0 failed\n");
}

// An archive that the package would not change is left alone even when it cannot be written,
// and the rest of the kit is still installed; a dry run says so beforehand.
TEST(RpqKit, AReadOnlyArchiveAtThePackagesVersionIsLeftAlone) {
  KitFixture f;
  f.Pack();
  f.Expect({"apply-kit", f.kit, f.install});
  fs::remove(f.install + "/readme.txt");
  SetReadOnly(f.archive);
  const Bytes patched = ReadFile(f.archive);
  const std::string line = "archive \"" + Shown(f.install + "/sollowen/data/items.rpq") +
                           "\": already up to date (1.2; the package is 1.2)\n";

  const RpqResult dry = RunRpq({"apply-kit", "--dry-run", f.kit, f.install});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find(line), std::string::npos) << dry.out;
  const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, line + "2 file(s) copied, 0 failed\n");
  EXPECT_EQ(ReadFile(f.archive), patched);
  EXPECT_EQ(ReadFile(f.install + "/readme.txt"), Text("loose"));
}

// An archive past the package's version is left alone, as the window leaves it without a word,
// but rpq says that it is newer rather than up to date: the kit was made for an older game.
TEST(RpqKit, AnArchiveNewerThanThePackageIsLeftAloneAndSaidToBeNewer) {
  KitFixture f;
  f.Expect({"create", f.archive, "-C", f.dir / "v1", "--version", "1.3", "data"});
  f.Pack();
  const Bytes before = ReadFile(f.archive);
  const std::string line =
      "archive \"" + Shown(f.archive) + "\": left alone: the archive is 1.3, newer than the package's 1.2\n";
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    std::vector<std::string> args{"apply-kit", f.kit, f.install};
    if (dryRun) args.push_back("--dry-run");
    const RpqResult run = RunRpq(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("up to date"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(f.archive), before);
  }
}

TEST(RpqKit, RunsThatStopOrFailExitOneWithTheProgramsMessage) {
  struct Case {
    const char* what;
    void (*spoil)(KitFixture&);
    const char* said;
    const char* summary;   // the end of the summary's archive line, or its last line
    const char* foreseen;  // what a dry run before says of it
  };
  const Case cases[] = {
      {"archive missing", [](KitFixture& f) { fs::remove(f.archive); },
       "rpq: 請注意: 原始檔案不存在，請重新安裝Quiveran。\n", "\": refused: the archive does not exist\n",
       "\": would be refused: the archive does not exist\n"},
      {"plain folder without its counterpart", [](KitFixture& f) { fs::remove_all(f.install + "/music"); },
       "rpq: warning: Quiveran更新: 有 1 個檔案無法更新。\n\n安裝資料夾中沒有這些資料夾，其中的檔案無法更新：\n",
       "/music/\": the installation has no such folder (1 file(s))\n1 file(s) copied, 1 failed\n",
       "/music/\": the installation has no such folder (1 file(s))\n"},
      {"patch data file missing", [](KitFixture& f) { fs::remove(f.kit + "/itemspatch/00000002.pb"); },
       "/itemspatch 中的修補檔案 00000002.pb 不完整或已損壞，原始檔案未做任何變更，請重新取得修補檔案後再試一次。",
       "\": refused: the patch package in folder \"itemspatch\" is incomplete or damaged: \"00000002.pb\" is missing "
       "or cannot be opened; fetch the kit again (1.0; the package is 1.2)\n",
       "\": would be refused: the patch package in folder \"itemspatch\" is incomplete or damaged: \"00000002.pb\" is "
       "missing or cannot be opened; fetch the kit again (1.0; the package is 1.2)\n"},
      {"patch folder without an index", [](KitFixture& f) { fs::remove(f.kit + "/itemspatch/items.rpq"); },
       "rpq: 請注意: 原始檔案不存在", "patch folder \"itemspatch\": refused: the folder holds no patch index\n",
       "patch folder \"itemspatch\": would be refused: the folder holds no patch index\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFixture f;
    f.Pack();
    c.spoil(f);
    const auto before = Snapshot(f.dir.path());
    const RpqResult dry = RunRpq({"apply-kit", "--dry-run", f.kit, f.install});
    EXPECT_EQ(dry.exitCode, 1);  // as the run then exits
    EXPECT_NE(dry.out.find(Shown(c.foreseen)), std::string::npos) << dry.out;
    EXPECT_EQ(Snapshot(f.dir.path()), before);
    const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(Shown(c.said)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("檔案更新完成"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(Shown(c.summary)), std::string::npos) << run.out;
  }
}

// A kit damaged as a bad download damages it: one byte of a data file that rpq pack made
// overwritten with 0xFF, where it breaks the member's LZO1X stream. The run refuses the kit
// with the program's message, exits 1 and leaves the archive as it was, which still verifies.
TEST(RpqKit, ApplyKitRefusesAKitWithAnOverwrittenByteAndLeavesTheArchiveAsItWas) {
  KitFixture f;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i % 5) + " of the first member\n";
  WriteFile(f.dir / "step1/data/a.txt", Text(text));
  f.Expect(
      {"pack", f.kit + "/itemspatch", "--target", "items.rpq", "--version", "1.1", "--step", "1=" + (f.dir / "step1")});
  const std::string dataFile = f.kit + "/itemspatch/00000001.pb";
  Bytes data = ReadFile(dataFile);
  ASSERT_GT(data.size(), 40u);
  data[40] = 0xFF;
  WriteFile(dataFile, data);
  {
    // The premise: the byte is one the stream's structure needs, not a literal one.
    TLzo lzo;
    Bytes plain(text.size());
    ASSERT_FALSE(lzo.Decompress(data.data(), static_cast<std::uint32_t>(data.size()), plain.data(),
                                static_cast<std::uint32_t>(plain.size())) &&
                 lzo.PlainSize() == text.size());
  }
  const Bytes before = ReadFile(f.archive);

  const RpqResult run = RunRpq({"apply-kit", "--json", f.kit, f.install});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("\"result\":\"packageDamaged\",\"damagedFile\":\"00000001.pb\",\"damagedFileMissing\":false"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("rpq: 請注意: 修補資料夾 " + Shown(f.kit)), std::string::npos) << run.err;
  EXPECT_NE(
      run.err.find(
          "itemspatch 中的修補檔案 00000001.pb 不完整或已損壞，原始檔案未做任何變更，請重新取得修補檔案後再試一次。\n"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("檔案更新完成"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(f.archive), before);
  const RpqResult again = RunRpq({"apply-kit", f.kit, f.install});
  EXPECT_NE(again.out.find("\": refused: the patch package in folder \"itemspatch\" is incomplete or damaged: "
                           "\"00000001.pb\" is damaged; fetch the kit again (1.0; the package is 1.1)\n"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(ReadFile(f.archive), before);
  const RpqResult verified = RunRpq({"verify", f.archive});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
}

TEST(RpqKit, ADryRunWritesNothingAndForeseesWhatTheRunThenDoes) {
  KitFixture f;
  f.Pack();
  WriteFile(f.kit + "/music/old.ogg", Text("new"));
  WriteFile(f.install + "/music/old.ogg", Text("old"));
  WriteFile(f.kit + "/maps/a.map", Text("no counterpart"));
  WriteFile(f.kit + "/maps/b.map", Text("no counterpart"));
  WriteFile(f.kit + "/locked.txt", Text("new"));
  WriteFile(f.install + "/locked.txt", Text("read-only"));
  fs::permissions(f.install + "/locked.txt", fs::perms::owner_read);
  WriteFile(f.kit + "/otherpatch/unknown.rpq", Text("an index the program does not know"));
  const auto before = Snapshot(f.dir.path());

  const RpqResult dry = RunRpq({"apply-kit", "--dry-run", f.kit, f.install});
  EXPECT_EQ(dry.exitCode, 1) << dry.err;  // two copies would fail
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(Snapshot(f.dir.path()), before);
  const std::string game = f.install;
  EXPECT_EQ(dry.out,
            Shown("copy \"" + game + "/music/old.ogg\" (replacing)\n" + "copy \"" + game +
                  "/music/theme.ogg\" (new)\n" + "copy \"" + game + "/readme.txt\" (new)\n" + "fail \"" + game +
                  "/locked.txt\": the file there is read-only or hidden\n" + "fail \"" + game +
                  "/maps/\": the installation has no such folder (2 file(s))\n" + "archive \"" + game +
                  "/sollowen/data/items.rpq\": would be patched from 1.0 to 1.2 " + "(step(s) 1, 2; 2 member(s))\n" +
                  "patch folder \"otherpatch\": would be skipped: its patch index \"unknown.rpq\" names no " +
                  "archive the program knows\n" + "dry run: 3 file(s) to copy, 3 would fail; nothing was written\n"));

  const RpqResult listing = RunRpq({"apply-kit", "--dry-run", "--json", f.kit, f.install});
  EXPECT_EQ(Snapshot(f.dir.path()), before);
  const RpqResult run = RunRpq({"apply-kit", "--json", f.kit, f.install});
  EXPECT_EQ(run.exitCode, 1);  // three copies failed
  std::string mapsInJson;      // backslashes escaped, as JSON writes them
  for (char c : Shown(game + "/maps/")) mapsInJson += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(run.out.find("{\"destination\":\"" + mapsInJson + "\",\"cause\":\"missingFolder\",\"files\":2}"),
            std::string::npos)
      << run.out;
  std::string foreseen = listing.out;
  const std::string dryField = "{\"dryRun\":true,";
  ASSERT_TRUE(foreseen.starts_with(dryField)) << foreseen;
  foreseen.replace(0, dryField.size(), "{\"dryRun\":false,");
  EXPECT_EQ(run.out, foreseen);
  EXPECT_EQ(ReadFile(f.install + "/music/old.ogg"), Text("new"));
}

TEST(RpqKit, PackRefusesAFolderThatHoldsAnotherPatchIndex) {
  KitFixture f;
  f.Pack();
  const RpqResult again = RunRpq(
      {"pack", f.kit + "/itemspatch", "--target", "Model.rpq", "--version", "1.2", "--step", "1=" + (f.dir / "step1")});
  EXPECT_EQ(again.exitCode, 1);
  const std::string index = (fs::path(f.kit + "/itemspatch") / "items.rpq").string();
  EXPECT_NE(again.err.find(Shown(index) + "\": another patch index is already in the folder"), std::string::npos)
      << again.err;
  EXPECT_FALSE(FileExists(f.kit + "/itemspatch/Model.rpq"));
}

}  // namespace
}  // namespace pellorin::test
