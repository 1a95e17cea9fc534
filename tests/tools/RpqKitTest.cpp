// rpq pack, then rpq apply-kit on a kit and an installation made by the tests, then verify:
// the headless run of the program, its progress and its messages on standard error, and
// Ctrl-C as the Cancel button.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RunRpq.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An installation with items.rpq at version 1.0 (members data\a.txt and data\b.txt), a
// plain folder's counterpart, and a kit with a loose file, a plain folder and, once Pack has
// run, a patch folder.
struct KitFixture {
  TempDir dir;
  std::string install = dir / "game";
  std::string kit = dir / "kit";
  std::string archive = install + "/sollowen/data/items.rpq";

  KitFixture() {
    WriteFile(dir / "v1/data/a.txt", Text("first a"));
    WriteFile(dir / "v1/data/b.txt", Text("first b"));
    MakeDirs(install + "/sollowen/data");
    MakeDirs(install + "/music");
    Expect({"create", archive, "-C", dir / "v1", "--version", "1.0", "data"});
    WriteFile(kit + "/readme.txt", Text("loose"));
    WriteFile(kit + "/music/theme.ogg", Text("plain"));
  }

  static void Expect(const std::vector<std::string>& args) {
    const RpqResult result = RunRpq(args);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  }

  // Step 1 replaces data\a.txt, step 2 adds data\new\c.txt; the package is at 1.2.
  void Pack() {
    WriteFile(dir / "step1/data/a.txt", Text("second a, longer than the first"));
    WriteFile(dir / "step2/data/new/c.txt", Text(std::string(3000, 'c')));
    Expect({"pack", kit + "/itemspatch", "--target", "items.rpq", "--version", "1.2", "--step",
            "1=" + (dir / "step1"), "--step", "2=" + (dir / "step2")});
  }
};

// Every file (with its bytes) and folder below root.
std::map<std::string, Bytes> Snapshot(const std::string& root) {
  std::map<std::string, Bytes> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    found[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : Bytes{};
  }
  return found;
}

TEST(RpqKit, ApplyKitRefusesAKitOrInstallationThatIsNoneAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(const KitFixture&)> args;
    std::string said;
  };
  const std::vector<Case> cases{
      {"installation missing", [](const KitFixture& f) { return std::vector<std::string>{f.kit, f.dir / "nowhere"}; },
       "/nowhere\": the installation folder does not exist\n"},
      {"installation is a file", [](const KitFixture& f) { return std::vector<std::string>{f.kit, f.archive}; },
       "items.rpq\": the installation folder is not a folder\n"},
      {"kit missing", [](const KitFixture& f) { return std::vector<std::string>{f.dir / "nokit", f.install}; },
       "/nokit\": the kit does not exist\n"},
      {"arguments swapped", [](const KitFixture& f) { return std::vector<std::string>{f.install, f.kit}; },
       "/kit\": does not look like an installation of Quiveran: it has no sollowen folder"},
      {"the kit itself", [](const KitFixture& f) { return std::vector<std::string>{f.kit, f.kit + "/"}; },
       "/kit/\": the installation folder is the kit \"" },
      {"inside the kit, even forced",
       [](const KitFixture& f) { return std::vector<std::string>{f.kit, f.kit + "/music/../music", "--force"}; },
       "or lies inside it (are KIT and INSTALL the wrong way round?)\n"},
      {"no sollowen folder", [](const KitFixture& f) { return std::vector<std::string>{f.kit, f.install + "/music"}; },
       "/music\": does not look like an installation of Quiveran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFixture f;
    f.Pack();
    const auto before = Snapshot(f.dir.path());
    std::vector<std::string> args{"apply-kit"};
    for (const std::string& arg : c.args(f)) args.push_back(arg);
    const RpqResult run = RunRpq(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.starts_with("rpq: \"")) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(f.dir.path()), before);
  }

  // --force lifts the last check only.
  KitFixture f;
  const RpqResult forced = RunRpq({"apply-kit", f.kit, f.install + "/music", "--force"});
  EXPECT_EQ(ReadFile(f.install + "/music/readme.txt"), Text("loose"));
  EXPECT_EQ(forced.exitCode, 1) << forced.err;  // music/music is missing there
}

TEST(RpqKit, WithoutInstallTheFolderComesFromTheRegistryOfTheWinePrefix) {
  KitFixture f;
  const std::string prefix = f.dir / "prefix";
  MakeDirs(prefix + "/dosdevices");
  fs::create_directory_symlink(f.dir.path(), prefix + "/dosdevices/c:");
  const std::string head = "WINE REGISTRY Version 2\n\n[Software\\\\Morvessa\\\\Quiveran] 1700000000\n";
  WriteFile(prefix + "/system.reg", head + "\"workpath\"=\"C:\\\\game\\\\\"\n");

  const RpqResult run = RunRpq({"apply-kit", f.kit}, {"WINEPREFIX=" + prefix});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("installation folder from the registry: C:\\game\\\n")) << run.err;
  EXPECT_NE(run.err.find("C:\\game\\readme.txt\n"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(f.install + "/readme.txt"), Text("loose"));

  struct Case {
    const char* what;
    std::string prefix;
    std::string registry;
    std::string said;
  };
  const std::vector<Case> cases{
      {"no prefix", f.dir / "noprefix", "", "there is no registry to take it from"},
      {"no key", prefix, "WINE REGISTRY Version 2\n\n[Software\\\\Other] 1700000000\n",
       "the registry has no key HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvessa\\Quiveran"},
      {"no value", prefix, head + "\"other\"=\"C:\\\\game\\\\\"\n", "has no \"workpath\" value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.registry.empty()) WriteFile(prefix + "/system.reg", c.registry);
    const RpqResult failed = RunRpq({"apply-kit", f.kit}, {"WINEPREFIX=" + c.prefix});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.starts_with("rpq: no INSTALL given, and ")) << failed.err;
    EXPECT_NE(failed.err.find(c.said), std::string::npos) << failed.err;
  }
}

TEST(RpqKit, KitInitPutsTheProgramInANewKitAndTheRunPassesItOver) {
  const std::string built = std::string(getenv("PELLORIN_BUILD_DIR")) + "/src/app/Pellorin";
  if (!FileExists(built)) GTEST_SKIP() << "the program is not built";
  TempDir dir;
  const std::string kit = dir / "new/kit";
  const RpqResult made = RunRpq({"kit", "init", kit});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(ReadFile(kit + "/Pellorin"), ReadFile(built));
  EXPECT_NE(fs::status(kit + "/Pellorin").permissions() & fs::perms::owner_exec, fs::perms::none);

  const RpqResult again = RunRpq({"kit", "init", kit});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("/kit/Pellorin\": the kit already holds the program"), std::string::npos) << again.err;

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
}

TEST(RpqKit, PackApplyKitVerify) {
  KitFixture f;
  f.Pack();

  const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Plain lines on a file: each progress text with its count, then the completion message,
  // which is no error.
  const std::string archiveShown = f.install + "/sollowen\\data\\items.rpq";
  EXPECT_EQ(run.err, "archive " + archiveShown + "\nmember 1/2 data\\a.txt\nmember 2/2 data\\new\\c.txt\n" +
                         "file 1/2 " + f.install + "/music/theme.ogg\nfile 2/2 " + f.install + "/readme.txt\n" +
                         "Quiveran更新: 檔案更新完成!\n");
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

  // The archive now carries the package's version: a second run leaves it as it is.
  const Bytes patched = ReadFile(f.archive);
  const RpqResult again = RunRpq({"apply-kit", f.kit, f.install});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadFile(f.archive), patched);
  EXPECT_EQ(again.out, "archive \"" + archiveShown + "\": already up to date (1.2; the package is 1.2)\n" +
                           "2 file(s) copied, 0 failed\n");
}

TEST(RpqKit, RunsThatStopOrFailExitOneWithTheProgramsMessage) {
  struct Case {
    const char* what;
    void (*spoil)(KitFixture&);
    const char* said;
    const char* summary;  // the end of the summary's archive line, or its last line
    const char* foreseen;  // what a dry run before says of it
  };
  const Case cases[] = {
      {"archive missing", [](KitFixture& f) { fs::remove(f.archive); },
       "rpq: 請注意: 原始檔案不存在，請重新安裝Quiveran。\n", "\": refused: the archive does not exist\n",
       "\": would be refused: the archive does not exist\n"},
      {"plain folder without its counterpart", [](KitFixture& f) { fs::remove_all(f.install + "/music"); },
       "rpq: warning: Quiveran更新: 有 1 個檔案無法更新。\n\n安裝資料夾中沒有這些檔案的目的地資料夾：\n",
       "\n1 file(s) copied, 1 failed\n", "/music/theme.ogg\": the installation has no such folder\n"},
      {"patch data file missing", [](KitFixture& f) { fs::remove(f.kit + "/itemspatch/00000002.pb"); },
       "rpq: 請注意: 修補檔案不完整或已損壞",
       "\": refused: the patch package is incomplete or damaged (1.0; the package is 1.2)\n",
       "\": would be refused: the patch package is incomplete or damaged (1.0; the package is 1.2)\n"},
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
    EXPECT_EQ(dry.exitCode, 0);
    EXPECT_NE(dry.out.find(c.foreseen), std::string::npos) << dry.out;
    EXPECT_EQ(Snapshot(f.dir.path()), before);
    const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("檔案更新完成"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
  }
}

TEST(RpqKit, ADryRunWritesNothingAndForeseesWhatTheRunThenDoes) {
  KitFixture f;
  f.Pack();
  WriteFile(f.kit + "/music/old.ogg", Text("new"));
  WriteFile(f.install + "/music/old.ogg", Text("old"));
  WriteFile(f.kit + "/maps/a.map", Text("no counterpart"));
  WriteFile(f.kit + "/locked.txt", Text("new"));
  WriteFile(f.install + "/locked.txt", Text("read-only"));
  fs::permissions(f.install + "/locked.txt", fs::perms::owner_read);
  WriteFile(f.kit + "/otherpatch/unknown.rpq", Text("an index the program does not know"));
  const auto before = Snapshot(f.dir.path());

  const RpqResult dry = RunRpq({"apply-kit", "--dry-run", f.kit, f.install});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(Snapshot(f.dir.path()), before);
  const std::string game = f.install;
  EXPECT_EQ(dry.out, "copy \"" + game + "/music/old.ogg\" (replacing)\n" +
                         "copy \"" + game + "/music/theme.ogg\" (new)\n" +
                         "copy \"" + game + "/readme.txt\" (new)\n" +
                         "fail \"" + game + "/locked.txt\": the file there is read-only or hidden\n" +
                         "fail \"" + game + "/maps/a.map\": the installation has no such folder\n" +
                         "archive \"" + game + "/sollowen\\data\\items.rpq\": would be patched from 1.0 to 1.2 " +
                         "(step(s) 1, 2; 2 member(s))\n" +
                         "patch folder \"otherpatch\": would be skipped: its patch index \"unknown.rpq\" names no " +
                         "archive the program knows\n" +
                         "dry run: 3 file(s) to copy, 2 would fail; nothing was written\n");

  const RpqResult listing = RunRpq({"apply-kit", "--dry-run", "--json", f.kit, f.install});
  EXPECT_EQ(Snapshot(f.dir.path()), before);
  const RpqResult run = RunRpq({"apply-kit", "--json", f.kit, f.install});
  EXPECT_EQ(run.exitCode, 1);  // two copies failed
  EXPECT_NE(run.out.find("{\"destination\":\"" + game + "/maps/a.map\",\"cause\":\"missingFolder\"}"),
            std::string::npos)
      << run.out;
  std::string foreseen = listing.out;
  const std::string dryField = "{\"dryRun\":true,";
  ASSERT_TRUE(foreseen.starts_with(dryField)) << foreseen;
  foreseen.replace(0, dryField.size(), "{\"dryRun\":false,");
  EXPECT_EQ(run.out, foreseen);
  EXPECT_EQ(ReadFile(f.install + "/music/old.ogg"), Text("new"));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(RpqKit, PackRefusesAFolderThatHoldsAnotherPatchIndex) {
  KitFixture f;
  f.Pack();
  const RpqResult again = RunRpq({"pack", f.kit + "/itemspatch", "--target", "Model.rpq", "--version", "1.2",
                                  "--step", "1=" + (f.dir / "step1")});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("itemspatch/items.rpq\": another patch index is already in the folder"), std::string::npos)
      << again.err;
  EXPECT_FALSE(FileExists(f.kit + "/itemspatch/Model.rpq"));
}

// The folder names of a long installation path, so that few progress lines fill a pipe.
std::string LongFolder(const TempDir& dir) {
  std::string path = dir / "game";
  for (int i = 0; i < 4; ++i) path += "/" + std::string(50, static_cast<char>('a' + i));
  return path;
}

TEST(RpqKit, CtrlCStopsTheRunAfterTheFileBeingCopied) {
  TempDir dir;
  const std::string kit = dir / "kit";
  const std::string install = LongFolder(dir);
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) WriteFile(kit + "/many/file" + std::to_string(1000 + i), Text("x"));
  MakeDirs(install + "/many");
  MakeDirs(install + "/sollowen");

  // A small pipe that the test does not drain: the run blocks on its progress lines long
  // before the last file, so the interrupt always arrives in the middle of the run.
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  ASSERT_GT(fcntl(pipeFds[0], F_SETPIPE_SZ, 4096), 0);
  const pid_t pid = SpawnRpq({"apply-kit", kit, install}, pipeFds[1], dir / "out");
  close(pipeFds[1]);
  std::string err;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1) {  // up to the end of the first progress line
    err += c;
    if (c == '\n') break;
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  char buffer[4096];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);

  EXPECT_EQ(WaitForExit(pid), 1);
  const std::vector<std::string> lines = Lines(err);
  ASSERT_GE(lines.size(), 2u) << err;
  EXPECT_EQ(lines.back(), "rpq: interrupted; the run stops here");
  std::size_t copied = 0;
  for (const auto& entry : fs::directory_iterator(install + "/many")) copied += entry.is_regular_file();
  EXPECT_GE(copied, 1u);
  EXPECT_LT(copied, static_cast<std::size_t>(kFiles));
  // The copy under way when Ctrl-C came was finished: the last file shown is there.
  const std::string& last = lines[lines.size() - 2];
  ASSERT_TRUE(last.starts_with("file ")) << err;
  EXPECT_TRUE(FileExists(last.substr(last.find(' ', 5) + 1))) << err;
  EXPECT_NE(last.find("/200 "), std::string::npos) << err;
}

TEST(RpqKit, ProgressOnATerminalIsOneLineRewrittenInPlace) {
  KitFixture f;
  f.Pack();
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  const pid_t pid = SpawnRpq({"apply-kit", f.kit, f.install}, terminal, f.dir / "out");
  close(terminal);
  std::string shown;
  char buffer[4096];
  // The terminal side reports an error once the program has closed its end.
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(got));
  close(master);
  EXPECT_EQ(WaitForExit(pid), 0);

  // Each text replaces the one before on the same line, the bar filled with what is done of
  // the package's members or the run's files; the bar ends before the message.
  const std::string bar = "\r\x1b[K\x1b[?7larchive " + f.install + "/sollowen\\data\\items.rpq" +
                          "\r\x1b[K[            ] member 1/2 data\\a.txt" +
                          "\r\x1b[K[======      ] member 2/2 data\\new\\c.txt" +
                          "\r\x1b[K[            ] file 1/2 " + f.install + "/music/theme.ogg" +
                          "\r\x1b[K[======      ] file 2/2 " + f.install + "/readme.txt" +
                          "\r\n\x1b[?7hQuiveran更新: 檔案更新完成!\r\n";
  EXPECT_EQ(shown, bar);
}

}  // namespace
}  // namespace pellorin::test
