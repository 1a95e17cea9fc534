/*
 * Reads a regular file through one descriptor that holds a share lock. The constructor checks the
 * mode, opens, checks the kind of file, takes the lock and notes the size, throwing at the first
 * step that fails. Read and Seek then work on the descriptor's own offset, so a Read starts where
 * the last Read or Seek left it.
 */
#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/WinPath.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {
namespace {

[[noreturn]] void ThrowOpenError(const std::string& path, const char* reason) {
  throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

}  // namespace

struct TFileStream::Handle {
  UniqueFd fd;
};

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path), handle_(std::make_unique<Handle>()) {
  if ((mode & 3u) != fmOpenRead) throw std::invalid_argument("TFileStream only opens files for reading");
  std::optional<ShareLock> lock = ShareLockForMode(mode);
  if (!lock) ThrowOpenError(path, std::strerror(EINVAL));

  // Non-blocking, so that a fifo in the kit fails below instead of hanging the open.
  UniqueFd& fd = handle_->fd;
  fd = UniqueFd(open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) ThrowOpenError(path, std::strerror(errno));
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) ThrowOpenError(path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) ThrowOpenError(path, std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) ThrowOpenError(path, "Not a regular file");
  if (!TakeShareLock(fd.Get(), *lock)) ThrowOpenError(path, "The file is in use by another process");
  int flags = fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowOpenError(path, std::strerror(errno));
  size_ = static_cast<std::uint64_t>(st.st_size);
}

// Defined here because deleting the Handle needs its complete type.
TFileStream::~TFileStream() = default;

// Loops over short reads, so a result below count means the end of the file was reached. An error
// throws even when earlier rounds have filled part of buffer.
std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = read(handle_->fd.Get(), out + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError("Cannot read file \"" + path_ + "\". " + std::strerror(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void TFileStream::Seek(std::uint64_t position) {
  // The range is checked before the cast, which would turn a position above off_t's maximum
  // negative.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      lseek(handle_->fd.Get(), static_cast<off_t>(position), SEEK_SET) < 0)
    throw EReadError("Cannot read file \"" + path_ + "\". " + std::strerror(EINVAL));
}

}  // namespace pellorin
