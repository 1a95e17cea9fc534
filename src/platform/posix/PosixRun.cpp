// The Linux host's one run at a time, one division of the back end:
//  - the folder of the run lock and its front request (RunLockFolder.h);
//  - the run lock (Host::TakeRunLock, Host::OtherRunHoldsRunLock);
//  - bringing the run that holds it to the front (Host::BringOtherRunToFront,
//    Host::RunFrontRequestPath).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/PosixHost.h"
#include "platform/posix/RunLockFolder.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {

// --- Run lock folder -----------------------------------------------------------------------------
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// /tmp is shared by every account: the folder is ours only when it is a real folder (no
// link), owned by us and closed to everyone else.
std::string PrivateTempFolder() {
  const std::string folder = "/tmp/pellorin-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0)
    return {};
  return folder;
}

}  // namespace

std::string RunLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsFolder(runtime)) return runtime;
  return PrivateTempFolder();
}

// --- Run lock ------------------------------------------------------------------------------------
// The run lock on Linux: an exclusive flock on "Pellorin.lock" in the run lock folder. The
// lock belongs to the open file, so the system lets it go when the holder ends, even when it
// is killed; the file itself stays, empty, for the next run.
namespace {

// The process that holds the lock through this copy of the program: a second open of the
// file here would see our own lock as another's. A process forked from the holder shares the
// holder's open file but is another run.
pid_t holder = 0;

bool HeldHere() { return holder != 0 && holder == getpid(); }

std::string LockPath(const std::string& folder) { return folder + "/Pellorin.lock"; }

class PosixRunLock final : public HeldRunLock {
public:
  explicit PosixRunLock(UniqueFd fd) : fd_(std::move(fd)) { holder = getpid(); }
  ~PosixRunLock() override { holder = 0; }

private:
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<HeldRunLock> PosixHost::TakeRunLock(RunLockOutcome& outcome) {
  outcome = RunLockOutcome::HeldByOther;
  if (HeldHere()) return nullptr;
  const std::string folder = RunLockFolder();
  outcome = RunLockOutcome::Unavailable;
  if (folder.empty()) return nullptr;
  UniqueFd fd(open(LockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.Valid()) return nullptr;
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) outcome = RunLockOutcome::HeldByOther;
    return nullptr;
  }
  // The file a later start rewrites is there before anyone watches it.
  UniqueFd front(open(RunFrontRequestPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  outcome = RunLockOutcome::Taken;
  return std::make_unique<PosixRunLock>(std::move(fd));
}

bool PosixHost::OtherRunHoldsRunLock() {
  if (HeldHere()) return false;
  const std::string folder = RunLockFolder();
  if (folder.empty()) return false;
  UniqueFd fd(open(LockPath(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  // A shared lock conflicts only with the holder's exclusive one, and goes with the descriptor.
  return fd.Valid() && flock(fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// --- Bringing a run to the front -----------------------------------------------------------------
// Bringing the run that holds the lock to the front, on Linux: a program may not raise
// another's window on every display server, so the holder does it itself when a later start
// rewrites the front request file, which the holder watches.
std::string PosixHost::RunFrontRequestPath() {
  const std::string folder = RunLockFolder();
  return folder.empty() ? std::string() : folder + "/Pellorin.front";
}

void PosixHost::BringOtherRunToFront(const std::string& caption) {
  const std::string path = RunFrontRequestPath();
  if (path.empty()) return;
  // Written in place, never replaced: a watcher follows the file it was given.
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (fd.Valid()) (void)!write(fd.Get(), caption.data(), caption.size());
}

}  // namespace pellorin
