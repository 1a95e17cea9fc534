// The run lock on Linux: an exclusive flock on "Pellorin.lock" in the run lock folder. The
// lock belongs to the open file, so the system lets it go when the holder ends, even when it
// is killed; the file itself stays, empty, for the next run.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/PosixHost.h"
#include "platform/posix/RunLockFolder.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {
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

}  // namespace pellorin
