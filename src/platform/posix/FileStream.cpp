// The file streams' files on Linux: a non-blocking open(2) with the sharing locks of
// FileLock.h, then read(2) and lseek(2), with strerror's text as the reason of a failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/WinPath.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {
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

}  // namespace pellorin
