// The Linux host itself (Host::Default) and its calls on names, one division of the back end:
// open(2) with the sharing locks of FileLock.h, creat with O_EXCL, rename, unlink, and fsync of
// a folder; and the last failure of each thread, with errno's reason.
#include "platform/posix/PosixHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/FindFile.h"
#include "platform/WinPath.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/HostAttributes.h"
#include "platform/posix/PosixFile.h"

namespace pellorin {
namespace {

// The file access layer's value (support/FileAccess.h).
constexpr std::uint32_t kWriteThrough = 0x80000000u;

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

thread_local std::optional<HostFailure> lastFailure;

}  // namespace

HostFailure PosixFailure(std::string_view doing, int error) {
  return {std::string(doing), static_cast<std::uint32_t>(error), std::strerror(error)};
}

std::nullptr_t NoteFailure(HostFailure failure) {
  const int error = static_cast<int>(failure.code);
  lastFailure = std::move(failure);
  errno = error;  // as the failed call left it, for its caller
  return nullptr;
}

bool NoteFailed(std::string_view doing) {
  NoteFailure(PosixFailure(doing, errno));
  return false;
}

std::optional<HostFailure> PosixHost::LastFailure() { return lastFailure; }

Host& Host::Default() {
  static PosixHost host;
  return host;
}

std::unique_ptr<HostFile> PosixHost::OpenFile(const std::string& path, std::uint32_t mode,
                                              std::uint32_t flagsAndAttributes) {
  return OpenHostFile(ToHostPath(path), mode, flagsAndAttributes);
}

std::unique_ptr<HostFile> PosixHost::OpenHostFile(const std::string& hostPath, std::uint32_t mode,
                                                  std::uint32_t flagsAndAttributes) {
  int flags = 0;
  std::optional<ShareLock> lock = ShareLockForMode(mode);
  if (!AccessFlags(mode, flags) || !lock) return NoteFailure(PosixFailure("open", EINVAL));
  if (flagsAndAttributes & kWriteThrough) flags |= O_DSYNC;

  UniqueFd fd(::open(hostPath.c_str(), flags | O_CLOEXEC));
  if (!fd.Valid()) return NoteFailure(PosixFailure("open", errno));

  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return NoteFailure(PosixFailure("open", errno));
  if (!S_ISREG(st.st_mode)) return NoteFailure(PosixFailure("open", S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  // A read-only file is not opened for writing, as on Windows: also when running as root,
  // whom the permission bits would not stop.
  if ((mode & 3u) != 0 && (HostAttributes(hostPath, ExtractFileName(hostPath), st) & faReadOnly) != 0)
    return NoteFailure({"open", EACCES, std::string(kReadOnlyReason)});
  // Another opener holds it in a way that refuses this one, as a sharing violation would.
  if (!TakeShareLock(fd.Get(), *lock)) return NoteFailure(PosixFailure("open", EBUSY));
  return std::make_unique<PosixFile>(std::move(fd), hostPath, (flags & O_DSYNC) != 0);
}

std::unique_ptr<HostFile> PosixHost::CreateNewFile(const std::string& hostPath) {
  UniqueFd fd(::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.Valid()) return NoteFailure(PosixFailure("create", errno));
  // Another opener that came first deals with the empty file.
  if (!TakeShareLock(fd.Get(), ShareLock::Exclusive)) return NoteFailure(PosixFailure("create", EBUSY));
  return std::make_unique<PosixFile>(std::move(fd), hostPath, false);
}

bool PosixHost::RenameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 || NoteFailed("rename");
}

bool PosixHost::RemoveFile(const std::string& hostPath) {
  return ::unlink(hostPath.c_str()) == 0 || NoteFailed("remove");
}

bool PosixHost::SyncFolderOf(const std::string& hostPath) {
  const std::string folder = ExtractFilePath(hostPath);
  const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Valid() && ::fsync(fd.Get()) == 0;
}

}  // namespace pellorin
