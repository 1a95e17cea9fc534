/*
 * Opens a regular file under a share lock and reads it in sequence through a descriptor. The
 * constructor does the checking in order, since the file's type and lock can be asked for only
 * once it is open. System failures there become EFOpenError, and those in Read become EReadError.
 */
#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/FileLock.h"
#include "platform/WinPath.h"

namespace pellorin {
namespace {

[[noreturn]] void ThrowOpenError(const std::string& path, const char* reason) {
  throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path) {
  if ((mode & 3u) != fmOpenRead) throw std::invalid_argument("TFileStream only opens files for reading");
  std::optional<ShareLock> lock = ShareLockForMode(mode);
  if (!lock) ThrowOpenError(path, std::strerror(EINVAL));

  // Non-blocking, so that a fifo in the kit fails below instead of hanging the open.
  fd_ = UniqueFd(open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd_.Valid()) ThrowOpenError(path, std::strerror(errno));
  struct stat st {};
  if (fstat(fd_.Get(), &st) != 0) ThrowOpenError(path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) ThrowOpenError(path, std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) ThrowOpenError(path, "Not a regular file");
  if (!TakeShareLock(fd_.Get(), *lock)) ThrowOpenError(path, "The file is in use by another process");
  // Non-blocking mode was only for the open. F_SETFL sets the status flags as a whole, so the
  // current ones are read first and kept.
  int flags = fcntl(fd_.Get(), F_GETFL);
  if (flags < 0 || fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowOpenError(path, std::strerror(errno));
  size_ = static_cast<std::uint64_t>(st.st_size);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = read(fd_.Get(), out + done, count - done);
    // A signal that came before any byte was read is no failure; the same piece is asked for
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError("Cannot read file \"" + path_ + "\". " + std::strerror(errno));
    if (got == 0) break;
    // With 100 bytes asked and 70 left, reads of 50 and 20 bring done to 70; the next read gives 0
    // and ends the loop.
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace pellorin
