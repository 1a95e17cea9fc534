// The run lock on Linux: where it lives, that the system lets it go with a holder that is
// killed, and the front request that a later start writes for the holder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/RunLockSession.h"
#include "platform/OneRun.h"
#include "platform/posix/RunLockFolder.h"

namespace pellorin {
namespace {

using test::RunLockSession;

TEST(RunLockHost, AKilledHolderLetsItGo) {
  RunLockSession session;
  // Makes the parent wait until the child has tried to take the lock; otherwise the parent could
  // get there first.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RunLock::Outcome outcome = RunLock::Outcome::Unavailable;
    const std::unique_ptr<RunLock> lock = RunLock::Take(outcome);
    const char taken = outcome == RunLock::Outcome::Taken ? 'y' : 'n';
    (void)!write(ready[1], &taken, 1);
    // The child never leaves this loop, so the lock's destructor does not run and only the end of
    // the process can release it. The loop is needed because pause returns after a handled signal.
    for (;;) pause();
  }
  // With the parent's own write end closed, a child that dies early ends the read below with 0
  // bytes instead of blocking it.
  close(ready[1]);
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  close(ready[0]);
  EXPECT_EQ(taken, 'y');
  struct stat info {};
  ASSERT_EQ(stat((session.Folder() + "/Pellorin.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Starts as the opposite of what is expected, so that HeldByOther must come from Take itself.
  RunLock::Outcome outcome = RunLock::Outcome::Taken;
  EXPECT_FALSE(RunLock::Take(outcome));
  EXPECT_EQ(outcome, RunLock::Outcome::HeldByOther);
  EXPECT_TRUE(OtherRunHoldsRunLock());

  kill(child, SIGKILL);
  // kill only sends the signal. Waiting makes sure that the child is gone, and its files closed,
  // before the lock is tested again.
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(OtherRunHoldsRunLock());
  const std::unique_ptr<RunLock> lock = RunLock::Take(outcome);
  EXPECT_EQ(outcome, RunLock::Outcome::Taken);
}

TEST(RunLockHost, WithoutARuntimeFolderTheUsersOwnFolderBelowTmpServes) {
  RunLockSession session;
  const std::string fallback = "/tmp/pellorin-" + std::to_string(getuid());
  const std::string file = session.Folder() + "/a-file";
  ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
  // Unset, empty, relative, missing, and a file instead of a folder: each value is unusable and
  // must lead to the same fallback.
  const std::optional<std::string> values[] = {std::nullopt, "", "relative/folder", "/no/such/folder", file};
  for (const std::optional<std::string>& value : values) {
    SCOPED_TRACE(value.value_or("(unset)"));
    if (value) setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RunLockFolder(), fallback);
    struct stat info {};
    // lstat does not follow links, so a link under this name would fail the folder check even if
    // it led to a folder.
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, getuid());
    // Group and others must have no access at all; the owner's bits are not checked.
    EXPECT_EQ(info.st_mode & 077, 0u);
  }
}

TEST(RunLockHost, ALaterStartRewritesTheFrontRequestInPlace) {
  RunLockSession session;
  RunLock::Outcome outcome = RunLock::Outcome::Unavailable;
  const std::unique_ptr<RunLock> lock = RunLock::Take(outcome);
  ASSERT_EQ(outcome, RunLock::Outcome::Taken);
  const std::string request = RunFrontRequestPath();
  EXPECT_EQ(request, session.Folder() + "/Pellorin.front");
  struct stat before {};
  ASSERT_EQ(stat(request.c_str(), &before), 0);
  // Taking the lock already leaves an empty request file, before another start has asked for
  // anything.
  EXPECT_EQ(before.st_size, 0);

  BringOtherRunToFront("Quiveran PatchKit");
  struct stat after {};
  ASSERT_EQ(stat(request.c_str(), &after), 0);
  // The watcher of the holder follows the file it was given.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // The file holds exactly the 17 bytes of the title, with no line end or terminating zero.
  EXPECT_EQ(after.st_size, static_cast<off_t>(std::string("Quiveran PatchKit").size()));
}

}  // namespace
}  // namespace pellorin
