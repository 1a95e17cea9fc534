// Linux only: rpq apply-kit as a terminal and a shell see it: Ctrl-C (SIGINT) as the Cancel
// button, and progress on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/posix/Spawn.h"
#include "tools/KitFixture.h"
#include "tools/RunRpq.h"

namespace pellorin::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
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
  const pid_t pid = SpawnProgram(RpqPath(), {"apply-kit", kit, install}, pipeFds[1], dir / "out");
  close(pipeFds[1]);
  std::string err;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1) {  // up to the end of the first progress line
    err += c;
    if (c == '\n') break;
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  char buffer[4096];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);

  EXPECT_EQ(WaitForExit(pid), 130);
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
  // The summary is printed all the same.
  const std::string summary = ReadText(dir / "out");
  EXPECT_EQ(summary, std::to_string(copied) + " file(s) copied, 0 failed; the run was stopped\n");
}

// Starts rpq with a SIGINT waiting for it: blocked in the child and raised before the program
// starts, it arrives as soon as rpq catches it, before the copies are counted: the Ctrl-C of
// a player who pressed it during the counting pass, without a race.
pid_t SpawnInterrupted(const std::vector<std::string>& args, const std::string& outPath) {
  std::vector<std::string> argv{RpqPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, nullptr);
  raise(SIGINT);
  execv(pointers[0], pointers.data());
  _exit(127);
}

TEST(RpqKit, CtrlCWhileTheCopiesAreCountedCopiesNothing) {
  TempDir dir;
  const std::string kit = dir / "kit";
  const std::string install = dir / "game";
  WriteFile(kit + "/a.txt", Text("a"));
  WriteFile(kit + "/b.txt", Text("b"));
  MakeDirs(install + "/sollowen");
  const pid_t pid = SpawnInterrupted({"apply-kit", kit, install}, dir / "out");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid), 130);
  const std::string out = ReadText(dir / "out");
  EXPECT_NE(out.find("rpq: interrupted; the run stops here\n0 file(s) copied, 0 failed; the run was stopped\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(FolderNames(install), std::vector<std::string>{"sollowen"}) << out;
}

// A Ctrl-C that waits for a command that writes stops it before its first write: it says what
// it left, and exits 130.
TEST(RpqInterrupt, EachCommandThatWritesStopsBeforeItWritesSaysSoAndExits130) {
  TempDir dir;
  WriteFile(dir / "src/a.txt", Text("a"));
  ASSERT_EQ(RunRpq({"create", dir / "a.rpq", "-C", dir / "src", "."}).exitCode, 0);
  const Bytes archive = ReadFile(dir / "a.rpq");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases{
      {{"create", dir / "a.rpq", "-C", dir / "src", "."},
       "rpq: \"" + (dir / "a.rpq") + "\": interrupted; nothing was written, and an archive there is left as it was\n"},
      {{"create", dir / "b.rpq", "-C", dir / "src", "."}, "b.rpq\": interrupted; nothing was written"},
      {{"pack", dir / "itemspatch", "--target", "items.rpq", "--version", "1.1", "--step", "1=" + (dir / "src")},
       "itemspatch\": interrupted; the package there is not finished; pack it again\n"},
      {{"extract", dir / "a.rpq", "-C", dir / "out"},
       "extracted 0 member(s) into \"" + (dir / "out") + "\"; interrupted, 1 left out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const pid_t pid = SpawnInterrupted(c.args, dir / "said");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 130);
    const std::string said = ReadText(dir / "said");
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_EQ(ReadFile(dir / "a.rpq"), archive);
  EXPECT_FALSE(fs::exists(dir / "b.rpq"));
  EXPECT_FALSE(fs::exists(dir / "itemspatch/items.rpq"));
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// A command that only reads ends at once, here while it waits to write its listing.
TEST(RpqInterrupt, ACommandThatOnlyReadsEndsAtOnceWith130) {
  TempDir dir;
  for (int i = 0; i < 400; ++i) WriteFile(dir / ("src/" + std::string(100, 'm') + std::to_string(i)), Text("m"));
  ASSERT_EQ(RunRpq({"create", dir / "a.rpq", "-C", dir / "src", "."}).exitCode, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  ASSERT_GT(fcntl(pipeFds[0], F_SETPIPE_SZ, 4096), 0);
  // The child opens the pipe's end as its standard output before it runs rpq.
  const int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = SpawnProgram(RpqPath(), {"list", dir / "a.rpq"}, err, "/dev/fd/" + std::to_string(pipeFds[1]));
  close(pipeFds[1]);
  close(err);
  char first = 0;
  ASSERT_EQ(read(pipeFds[0], &first, 1), 1);  // the listing has begun; the rest cannot fit
  ASSERT_EQ(kill(pid, SIGINT), 0);
  EXPECT_EQ(WaitForExit(pid), 130);
  close(pipeFds[0]);
  EXPECT_EQ(ReadText(dir / "err"), "rpq: interrupted\n");
}

// A Linux file name may hold control bytes, and so may the member and the kit file made from
// it: the progress lines and the summary show them escaped, never raw.
TEST(RpqKit, ProgressLinesShowControlBytesOfNamesEscaped) {
  KitFixture f;
  WriteFile(f.dir / "step1/data/a\x1b[2jb.txt", Text("member"));
  f.Expect(
      {"pack", f.kit + "/itemspatch", "--target", "items.rpq", "--version", "1.1", "--step", "1=" + (f.dir / "step1")});
  WriteFile(f.kit + "/music/t\x07.ogg", Text("bell"));
  const RpqResult run = RunRpq({"apply-kit", f.kit, f.install});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("\nmember 1/1 data\\a\\x1b[2jb.txt\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("/music/t\\x07.ogg\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(f.install + "/music/t\x07.ogg"), Text("bell"));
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
  const pid_t pid = SpawnProgram(RpqPath(), {"apply-kit", f.kit, f.install}, terminal, f.dir / "out");
  close(terminal);
  std::string shown;
  char buffer[4096];
  // The terminal side reports an error once the program has closed its end.
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(got));
  close(master);
  EXPECT_EQ(WaitForExit(pid), 0);

  // Each text replaces the one before on the same line, the bar filled with what is done of
  // the package's members or the run's files; the bar ends before the message.
  const std::string bar = "\r\x1b[K\x1b[?7larchive " + f.install + "/sollowen/data/items.rpq" +
                          "\r\x1b[K[            ] member 1/2 data\\a.txt" +
                          "\r\x1b[K[======      ] member 2/2 data\\new\\c.txt" + "\r\x1b[K[            ] file 1/2 " +
                          f.install + "/music/theme.ogg" + "\r\x1b[K[======      ] file 2/2 " + f.install +
                          "/readme.txt" + "\r\n\x1b[?7hQuiveran更新: 檔案更新完成!\r\n";
  EXPECT_EQ(shown, bar);
}

}  // namespace
}  // namespace pellorin::test
