/*
 * Carries out the file access layer with POSIX calls, using the descriptor number itself as the
 * handle. FileOpenRW turns mode bits into open flags and a share lock, and AdoptFd keeps the
 * result off 0. Reads, writes and seeks then share the position the kernel keeps for the
 * descriptor, so FileTell and FileLength are built on FileSeekTo. An armed FileEvents listener is
 * told of opens for writing, of reads and writes, and of closes, and it may shorten or refuse a
 * write.
 */
#include "support/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/FileEvents.h"
#include "platform/FindFile.h"
#include "platform/WinPath.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/HostAttributes.h"
#include "support/posix/HostFd.h"

namespace pellorin {
namespace {

// Looks at bits 0-1 alone: mode 0x42 gives 2, so O_RDWR, and 0x40 gives 0, so O_RDONLY.
bool AccessFlags(std::uint32_t mode, int& flags) {
  switch (mode & 3u) {
    case 0:
      flags = O_RDONLY;
      return true;
    case 1:
      flags = O_WRONLY;
      return true;
    case 2:
      flags = O_RDWR;
      return true;
    default:
      return false;
  }
}

}  // namespace

FileHandle FileOpenRW(const char* path, std::uint32_t mode, std::uint32_t flagsAndAttributes) {
  int flags = 0;
  std::optional<ShareLock> lock = ShareLockForMode(mode);
  if (path == nullptr || !AccessFlags(mode, flags) || !lock) return INVALID_HANDLE_VALUE;
  if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;

  std::string host = ToHostPath(path);
  int fd = open(host.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return INVALID_HANDLE_VALUE;

  // Checked on the open descriptor, since open also succeeds on a folder for reading. From here on
  // each refusal must close fd itself, as nothing owns it yet.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // A read-only file is not opened for writing, as on Windows: also when running as root,
  // whom the permission bits would not stop.
  if ((mode & 3u) != 0 && (HostAttributes(host, ExtractFileName(host), st) & faReadOnly) != 0) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  if (!TakeShareLock(fd, *lock)) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  const FileHandle handle = AdoptFd(fd);
  // Reported only once the handle has its final number, because the listener finds the file by it
  // in later calls.
  if (FileEvents* events = ArmedFileEvents(); events != nullptr && handle != INVALID_HANDLE_VALUE && (mode & 3u) != 0)
    events->Opened(handle, host, (flags & O_DSYNC) != 0);
  return handle;
}

FileHandle AdoptFd(int fd) {
  if (fd != 0) return fd;
  // 0 means "no file" to the archive: move the descriptor up (its locks go with it).
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  close(fd);
  return moved < 0 ? INVALID_HANDLE_VALUE : moved;
}

std::uint32_t FileReadCount(FileHandle handle, void* destination, std::uint32_t count) {
  if (!ValidFd(handle) || destination == nullptr) return 0;
  if (FileEvents* events = ArmedFileEvents()) [[unlikely]]
    events->BeforeRead(handle, count);
  ssize_t got;
  do {
    // EINTR means that no byte was moved yet, so trying again repeats nothing.
    got = read(Fd(handle), destination, count);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? 0 : static_cast<std::uint32_t>(got);
}

std::uint32_t FileWriteCount(FileHandle handle, const void* source, std::uint32_t count) {
  if (!ValidFd(handle) || source == nullptr) return 0;
  off_t position = lseek(Fd(handle), 0, SEEK_CUR);
  if (position < 0 || position > kMaxFilePosition) return 0;
  // At position 0x7FFFFFF0 the room is 15 bytes, so a write of 100 is cut to 15.
  std::uint32_t room = kMaxFilePosition - static_cast<std::uint32_t>(position);
  if (count > room) count = room;
  if (count == 0) return 0;
  FileEvents* events = ArmedFileEvents();
  if (events != nullptr) [[unlikely]] {
    count = events->BeforeWrite(handle, static_cast<std::uint64_t>(position), count);
    if (count == 0) return 0;
  }
  ssize_t put;
  do {
    put = write(Fd(handle), source, count);
  } while (put < 0 && errno == EINTR);
  const std::uint32_t written = put < 0 ? 0 : static_cast<std::uint32_t>(put);
  // Called even when nothing was written: a listener that shortened the write in BeforeWrite may
  // end the process here.
  if (events != nullptr) {
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(source), written);
    events->AfterWrite(handle, static_cast<std::uint64_t>(position), bytes);
  }
  return written;
}

std::uint32_t FileSeekTo(FileHandle handle, std::int32_t distance, std::uint32_t origin) {
  if (!ValidFd(handle)) return INVALID_SET_FILE_POINTER;
  off_t base;
  switch (origin) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = lseek(Fd(handle), 0, SEEK_CUR);
      break;
    case FILE_END: {
      struct stat st {};
      base = fstat(Fd(handle), &st) == 0 ? st.st_size : -1;
      break;
    }
    default:
      return INVALID_SET_FILE_POINTER;
  }
  // The target is checked before the descriptor moves, so a refused seek leaves the position
  // alone. In a file of 100 bytes, -30 from FILE_END gives 70, while -101 gives -1 and is refused.
  if (base < 0) return INVALID_SET_FILE_POINTER;
  off_t target = base + distance;
  if (target < 0 || target > kMaxFilePosition) return INVALID_SET_FILE_POINTER;
  if (lseek(Fd(handle), target, SEEK_SET) != target) return INVALID_SET_FILE_POINTER;
  return static_cast<std::uint32_t>(target);
}

std::uint32_t FileTell(FileHandle handle) { return FileSeekTo(handle, 0, FILE_CURRENT); }

std::uint32_t FileLength(FileHandle handle) {
  std::uint32_t position = FileTell(handle);
  if (position == INVALID_SET_FILE_POINTER) return INVALID_SET_FILE_POINTER;
  std::uint32_t length = FileSeekTo(handle, 0, FILE_END);
  // Runs also when the seek to the end was refused, where it changes nothing.
  FileSeekTo(handle, static_cast<std::int32_t>(position), FILE_BEGIN);
  return length;
}

int FileCloseHandle(FileHandle handle) {
  if (!ValidFd(handle)) return 0;
  // Told before the close, since the system may hand the same number to another open right after
  // it.
  if (FileEvents* events = ArmedFileEvents()) events->Closed(handle);
  return close(Fd(handle)) == 0 ? 1 : 0;
}

}  // namespace pellorin
