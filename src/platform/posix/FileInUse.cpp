#include "platform/FileInUse.h"

#include <fcntl.h>

#include "platform/WinPath.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {

bool PosixHost::FileInUse(const std::string& path) {
  // Non-blocking, so that a fifo in the file's place cannot hang the check.
  UniqueFd fd(open(ToHostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  // A lock taken here is let go with the descriptor, at once.
  return fd.Valid() && !TakeShareLock(fd.Get(), ShareLock::Exclusive);
}

}  // namespace pellorin
