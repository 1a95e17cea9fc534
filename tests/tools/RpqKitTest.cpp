// rpq pack, then rpq apply-kit on a kit and an installation made by the tests, then verify:
// the headless run of the program, its progress and its messages on standard error, and
// Ctrl-C as the Cancel button.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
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

TEST(RpqKit, PackApplyKitVerify) {
  KitFixture f;
  f.Pack();

  const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Plain lines on a file: each progress text, then the completion message.
  EXPECT_NE(run.err.find(f.install + "/sollowen/data/items.rpq\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(f.install + "/readme.txt\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(f.install + "/music/theme.ogg\n"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("rpq: Quiveran更新: 檔案更新完成!\n")) << run.err;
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
}

TEST(RpqKit, RunsThatStopOrFailExitOneWithTheProgramsMessage) {
  struct Case {
    const char* what;
    void (*spoil)(KitFixture&);
    const char* said;
  };
  const Case cases[] = {
      {"archive missing", [](KitFixture& f) { fs::remove(f.archive); },
       "rpq: 請注意: 原始檔案不存在，請重新安裝Quiveran。\n"},
      {"plain folder without its counterpart", [](KitFixture& f) { fs::remove_all(f.install + "/music"); },
       "rpq: warning: Quiveran更新: 有 1 個檔案無法更新：\n"},
      {"patch data file missing", [](KitFixture& f) { fs::remove(f.kit + "/itemspatch/00000002.pb"); },
       "rpq: 請注意: 修補檔案不完整或已損壞"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitFixture f;
    f.Pack();
    c.spoil(f);
    const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("檔案更新完成"), std::string::npos) << run.err;
  }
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
  EXPECT_TRUE(FileExists(lines[lines.size() - 2])) << err;
}

TEST(RpqKit, ProgressOnATerminalIsOneLineRewrittenInPlace) {
  KitFixture f;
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

  // Each text replaces the one before on the same line; the bar ends before the message.
  const std::string bar = "\r\x1b[K\x1b[?7l[ ===        ] 1 " + f.install + "/music/theme.ogg" +
                          "\r\x1b[K[  ===       ] 2 " + f.install + "/readme.txt" +
                          "\r\n\x1b[?7hrpq: Quiveran更新: 檔案更新完成!\r\n";
  EXPECT_EQ(shown, bar);
}

}  // namespace
}  // namespace pellorin::test
