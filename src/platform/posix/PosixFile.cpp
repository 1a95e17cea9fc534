// The Linux host's files, one division of the back end:
//  - PosixFile, the host's open file: one read, write, lseek, ftruncate, fdatasync or open file
//    description lock per call, each retried when a signal cut it short;
//  - the sharing locks (FileLock.h) that keep the sharing modes of the file access layer and of
//    the file streams;
//  - the file streams' files (Host::OpenStream);
//  - whether another open refuses a writer (Host::FileInUse).
// Opening, making, renaming and removing files are the host's own calls, in PosixHost.cpp.
#include "platform/posix/PosixFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/FileInUse.h"
#include "platform/WinPath.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/HostPathLookup.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {
namespace {

bool SetHold(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the largest offset
  int result;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

std::uint32_t PosixFile::Read(void* destination, std::uint32_t count) {
  ssize_t got;
  do {
    got = ::read(fd_.Get(), destination, count);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? 0 : static_cast<std::uint32_t>(got);
}

std::uint32_t PosixFile::Write(const void* source, std::uint32_t count) {
  ssize_t put;
  do {
    put = ::write(fd_.Get(), source, count);
  } while (put < 0 && errno == EINTR);
  return put < 0 ? 0 : static_cast<std::uint32_t>(put);
}

std::optional<std::uint64_t> PosixFile::Position() {
  const off_t position = ::lseek(fd_.Get(), 0, SEEK_CUR);
  if (position < 0) return std::nullopt;
  return static_cast<std::uint64_t>(position);
}

bool PosixFile::MoveTo(std::uint64_t position) {
  const auto target = static_cast<off_t>(position);
  return target >= 0 && ::lseek(fd_.Get(), target, SEEK_SET) == target;
}

std::optional<std::uint64_t> PosixFile::Length() {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool PosixFile::Truncate(std::uint64_t length) {
  int result;
  do {
    result = ::ftruncate(fd_.Get(), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool PosixFile::Sync() { return ::fdatasync(fd_.Get()) == 0; }

bool PosixFile::TakeHold(Hold hold) { return SetHold(fd_.Get(), hold == Hold::Updating ? F_WRLCK : F_RDLCK); }
bool PosixFile::ReleaseHold() { return SetHold(fd_.Get(), F_UNLCK); }

bool PosixFile::TakeUpdatingHold() {
  constexpr long kPauseNs = 5'000'000;
  for (unsigned waited = 0;; waited += kPauseNs / 1'000'000) {
    if (TakeHold(Hold::Updating)) return true;
    // Another file's hold answers EAGAIN (or EACCES); anything else will not pass by waiting.
    if ((errno != EAGAIN && errno != EACCES) || waited >= kUpdatingHoldPatienceMs) return false;
    const struct timespec pause { 0, kPauseNs };
    ::nanosleep(&pause, nullptr);
  }
}

std::optional<std::uint64_t> PosixFile::Identity() {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) return std::nullopt;
  // Mixed so that neither number's bits hide the other's.
  return static_cast<std::uint64_t>(st.st_ino) ^ (static_cast<std::uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15u);
}

// --- Sharing locks -------------------------------------------------------------------------------
std::optional<ShareLock> ShareLockForMode(std::uint32_t mode) {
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

// --- File streams --------------------------------------------------------------------------------
// The file streams' files on Linux: a non-blocking open(2) with the sharing locks of
// FileLock.h, then read(2) and lseek(2), with strerror's text as the reason of a failure.
namespace {

class PosixStreamFile final : public StreamFile {
public:
  PosixStreamFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  std::optional<std::size_t> Read(void* destination, std::size_t count, std::string& reason) override {
    ssize_t got;
    do {
      got = read(fd_.Get(), destination, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      reason = std::strerror(errno);
      return std::nullopt;
    }
    return static_cast<std::size_t>(got);
  }

  bool Seek(std::uint64_t position, std::string& reason) override {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        lseek(fd_.Get(), static_cast<off_t>(position), SEEK_SET) < 0) {
      reason = std::strerror(EINVAL);
      return false;
    }
    return true;
  }

private:
  UniqueFd fd_;
  std::uint64_t size_;
};

std::unique_ptr<StreamFile> StreamRefused(std::string& reason, const char* text) {
  reason = text;
  return nullptr;
}

}  // namespace

std::unique_ptr<StreamFile> PosixHost::OpenStream(const std::string& path, std::uint32_t mode, std::string& reason) {
  std::optional<ShareLock> lock = ShareLockForMode(mode);
  if (!lock) return StreamRefused(reason, std::strerror(EINVAL));
  // Non-blocking, so that a fifo in the kit fails below instead of hanging the open.
  UniqueFd fd(open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return StreamRefused(reason, std::strerror(errno));
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) return StreamRefused(reason, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return StreamRefused(reason, std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return StreamRefused(reason, "Not a regular file");
  if (!TakeShareLock(fd.Get(), *lock)) return StreamRefused(reason, "The file is in use by another process");
  int flags = fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return StreamRefused(reason, std::strerror(errno));
  return std::make_unique<PosixStreamFile>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

// --- Files in use --------------------------------------------------------------------------------
bool PosixHost::FileInUse(const std::string& path, FolderNameCache* names) {
  // Non-blocking, so that a fifo in the file's place cannot hang the check.
  UniqueFd fd(open(MapToHostPath(path, names).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  // A lock taken here is let go with the descriptor, at once.
  return fd.Valid() && !TakeShareLock(fd.Get(), ShareLock::Exclusive);
}

}  // namespace pellorin
