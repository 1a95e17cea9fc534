/*
 * Creates, cuts, syncs, locks, identifies, renames and removes files through POSIX calls. When
 * ArmedFileEvents gives an observer, truncation, renaming and removal are announced before the
 * system call, creation and syncing after theirs. Both ways of taking a hold end in SetHold, whose
 * errno tells FileTakeUpdatingHold whether to wait or give up.
 */
#include "support/FileLifecycle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>

#include "platform/FileEvents.h"
#include "platform/posix/FileLock.h"
#include "support/posix/HostFd.h"

namespace pellorin {
FileHandle FileCreateNew(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  // O_EXCL lets one creator through, but others can open the new name before this lock is taken.
  if (!TakeShareLock(fd, ShareLock::Exclusive)) {
    ::close(fd);  // another opener came first; it deals with the empty file
    return INVALID_HANDLE_VALUE;
  }
  const FileHandle handle = AdoptFd(fd);
  // Created is announced even when AdoptFd failed, since the file is on disk by then; Opened needs
  // a handle.
  if (FileEvents* events = ArmedFileEvents()) {
    events->Created(hostPath);
    if (handle != INVALID_HANDLE_VALUE) events->Opened(handle, hostPath, false);
  }
  return handle;
}

bool FileTruncate(FileHandle handle, std::uint32_t length) {
  if (!ValidFd(handle) || length > kMaxFilePosition) return false;
  if (FileEvents* events = ArmedFileEvents()) events->BeforeTruncate(handle);
  int result;
  do {
    result = ::ftruncate(Fd(handle), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileSync(FileHandle handle) {
  if (!ValidFd(handle) || ::fdatasync(Fd(handle)) != 0) return false;
  if (FileEvents* events = ArmedFileEvents()) events->Synced(handle);
  return true;
}

namespace {

bool SetHold(FileHandle handle, short type) {
  if (!ValidFd(handle)) return false;
  // OFD locks belong to the open file description, so separately opened handles conflict even
  // within one process. The call requires l_pid to be 0, as the braces leave it.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the largest offset
  int result;
  do {
    result = ::fcntl(Fd(handle), F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

bool FileTakeHold(FileHandle handle, Hold hold) { return SetHold(handle, hold == Hold::Updating ? F_WRLCK : F_RDLCK); }
bool FileReleaseHold(FileHandle handle) { return SetHold(handle, F_UNLCK); }

bool FileTakeUpdatingHold(FileHandle handle) {
  constexpr long kPauseNs = 5'000'000;
  // Counts pauses, not real time: each adds 5,000,000 / 1,000,000 = 5, so waited is 15 after three
  // failed tries.
  for (unsigned waited = 0;; waited += kPauseNs / 1'000'000) {
    if (FileTakeHold(handle, Hold::Updating)) return true;
    // Another handle's hold answers EAGAIN (or EACCES); anything else will not pass by waiting.
    if ((errno != EAGAIN && errno != EACCES) || waited >= kUpdatingHoldPatienceMs) return false;
    const struct timespec pause { 0, kPauseNs };
    ::nanosleep(&pause, nullptr);
  }
}

// On failure identity keeps its old value.
bool FileIdentity(FileHandle handle, std::uint64_t& identity) {
  struct stat st {};
  if (!ValidFd(handle) || ::fstat(Fd(handle), &st) != 0) return false;
  // Mixed so that neither number's bits hide the other's.
  identity = static_cast<std::uint64_t>(st.st_ino) ^ (static_cast<std::uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15u);
  return true;
}

// An existing file at the new name is replaced. The event goes out even if the rename then fails.
bool FileRename(const std::string& from, const std::string& to) {
  if (FileEvents* events = ArmedFileEvents()) events->BeforeRename(from, to);
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileRemove(const std::string& hostPath) {
  if (FileEvents* events = ArmedFileEvents()) events->BeforeRemove(hostPath);
  return ::unlink(hostPath.c_str()) == 0;
}

}  // namespace pellorin
