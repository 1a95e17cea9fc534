// Bringing the run that holds the lock to the front, on Linux: a program may not raise
// another's window on every display server, so the holder does it itself when a later start
// rewrites the front request file, which the holder watches.
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/PosixHost.h"
#include "platform/posix/RunLockFolder.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {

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
