/*
 * Maps an open mode's sharing bits to a whole-file lock and tries to take it.
 */
#include "platform/posix/FileLock.h"

#include <sys/file.h>

#include <cerrno>

namespace pellorin {

std::optional<ShareLock> ShareLockForMode(std::uint32_t mode) {
  // Mode 0x20 gives index 2, a shared lock; 0x50 gives 5, which is refused.
  std::uint32_t index = (mode & 0xF0u) >> 4;
  if (index > 4) return std::nullopt;
  return index <= 1 ? ShareLock::Exclusive : ShareLock::Shared;
}

bool TakeShareLock(int fd, ShareLock lock) {
  int operation = (lock == ShareLock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace pellorin
