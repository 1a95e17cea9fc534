// The Linux host's folders, one division of the back end:
//  - folder reading for directory search (Host::ReadFolderEntries, Host::FileExists);
//  - the attribute word of a path (Host::PathAttributes) and of a host entry, from its stat and
//    its stored DOS attributes (HostAttributes.h);
//  - what lies at a path, a folder's names and folders made with their parents
//    (Host::LookAtPath, Host::ReadFolderNames, Host::MakeFolders): stat or lstat, readdir and
//    mkdir, with strerror's words for a failure;
//  - whether a folder takes new files (Host::FolderWritable) and the free room on its disk
//    (Host::FreeDiskSpace);
//  - output folders, written below without following links (Host::OpenOutputFolder,
//    Host::OutputNameProblem).
// Syncing a folder is the host's own call, in PosixHost.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/DiskSpace.h"
#include "platform/FindFile.h"
#include "platform/FolderAndParents.h"
#include "platform/FolderEntries.h"
#include "platform/FolderWritable.h"
#include "platform/PathAttributes.h"
#include "platform/PathLook.h"
#include "platform/Wildcard.h"
#include "platform/WinPath.h"
#include "platform/posix/HostAttributes.h"
#include "platform/posix/HostPathLookup.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {

// --- Folder reading ------------------------------------------------------------------------------
// Directory search's folder reading on Linux: readdir, with each matching entry's attribute
// word made from its stat and its stored DOS attributes.
namespace {

class DirCloser {
public:
  explicit DirCloser(DIR* dir) : dir_(dir) {}
  ~DirCloser() { closedir(dir_); }
  DirCloser(const DirCloser&) = delete;
  DirCloser& operator=(const DirCloser&) = delete;

private:
  DIR* dir_;
};

}  // namespace

bool PosixHost::ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                                  std::vector<FolderEntry>& entries) {
  DIR* dir = opendir(hostFolder.c_str());
  if (dir == nullptr) return false;
  DirCloser closer(dir);
  const std::string prefix = hostFolder.back() == '/' ? hostFolder : hostFolder + "/";
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!MatchesWildcard(wildcard, name)) continue;
    std::string hostPath = prefix + std::string(name);
    struct stat st {};
    // A dangling link is still an entry: it shows as a file, as its link would on Windows.
    if (stat(hostPath.c_str(), &st) != 0 && lstat(hostPath.c_str(), &st) != 0) continue;
    const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    entries.push_back({std::string(name), HostAttributes(hostPath, name, st), size});
  }
  return true;
}

bool PosixHost::FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return stat(ToHostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// --- Path attributes -----------------------------------------------------------------------------
std::optional<std::uint32_t> PosixHost::PathAttributes(const std::string& path, FolderNameCache* names) {
  if (path.empty()) return std::nullopt;
  // The mapping has mostly looked at the entry already.
  const HostPathLookup lookup = LookUpHostPath(path, names);
  if (!lookup.Found()) return std::nullopt;
  return HostAttributesFrom(lookup.path, lookup.st);
}

// --- Kinds, names and new folders ----------------------------------------------------------------
namespace {

PathLook LookAt(const std::string& hostPath, Links links) {
  struct stat st {};
  const int looked = links == Links::Followed ? stat(hostPath.c_str(), &st) : lstat(hostPath.c_str(), &st);
  if (looked != 0) {
    const int error = errno;
    const bool missing = error == ENOENT || error == ENOTDIR;
    return {missing ? PathKind::Missing : PathKind::Unknown, 0, std::strerror(error)};
  }
  if (S_ISREG(st.st_mode)) return {PathKind::File, static_cast<std::uint64_t>(st.st_size), {}};
  return {S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other, 0, {}};
}

// Makes the folder and its parents, as Host::MakeFolders says.
bool MakeFolderAndParents(const std::string& hostPath, std::string& reason) {
  static const FolderMaking kPosix{
      "/",
      [](const std::string& path) { return LookAt(path, Links::Followed); },
      [](const std::string& path, bool& standing, std::string& why) {
        if (mkdir(path.c_str(), 0777) == 0) return true;
        standing = errno == EEXIST;
        why = std::strerror(errno);
        return false;
      },
  };
  return MakeFoldersWith(hostPath, kPosix, reason);
}

}  // namespace

PathLook PosixHost::LookAtPath(const std::string& hostPath, Links links) { return LookAt(hostPath, links); }

bool PosixHost::ReadFolderNames(const std::string& hostFolder, std::vector<std::string>& names, std::string& reason) {
  DIR* dir = opendir(hostFolder.c_str());
  if (dir == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  DirCloser closer(dir);
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool PosixHost::MakeFolders(const std::string& hostPath, std::string& reason) {
  return MakeFolderAndParents(hostPath, reason);
}

// --- Attribute words -----------------------------------------------------------------------------
namespace {

// The devices whose file systems answered that they keep no user attributes: they answer so
// for every file, so one answer stands for all.
struct NoAttributeDevices {
  std::mutex lock;
  std::vector<dev_t> devices;
};

constexpr const char* kStoredName = "user.DOSATTRIB";

NoAttributeDevices& Devices() {
  static NoAttributeDevices devices;
  return devices;
}

bool KeepsNoUserAttributes(dev_t device) {
  NoAttributeDevices& known = Devices();
  const std::lock_guard hold(known.lock);
  return std::find(known.devices.begin(), known.devices.end(), device) != known.devices.end();
}

// The value that read gets, unless the device is known to keep none.
template <typename Read>
ssize_t StoredValue(dev_t device, const Read& read) {
  if (KeepsNoUserAttributes(device)) {
    errno = ENOTSUP;
    return -1;
  }
  const ssize_t got = read();
  if (got < 0 && errno == ENOTSUP) {
    NoAttributeDevices& known = Devices();
    const std::lock_guard hold(known.lock);
    known.devices.push_back(device);
    errno = ENOTSUP;
  }
  return got;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t StoredAttributes(const std::string& hostPath, dev_t device) {
  char buffer[64];
  ssize_t got = StoredAttributesValue(hostPath, device, buffer, sizeof buffer);
  if (got <= 0) return 0;  // no such attribute, or a file system without them
  return ParseDosAttrib(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace

ssize_t StoredAttributesValue(const std::string& hostPath, dev_t device, char* value, std::size_t size) {
  return StoredValue(device, [&] { return getxattr(hostPath.c_str(), kStoredName, value, size); });
}

ssize_t StoredAttributesValue(int fd, dev_t device, char* value, std::size_t size) {
  return StoredValue(device, [&] { return fgetxattr(fd, kStoredName, value, size); });
}

std::uint32_t ParseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
  std::uint32_t bits = 0;
  std::size_t i = 2;
  for (; i < value.size() && value[i] != '\0'; ++i) {
    int digit = HexDigit(value[i]);
    if (digit < 0 || i >= 10) return 0;
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  return i > 2 ? bits : 0;
}

std::uint32_t HostAttributes(const std::string& hostPath, std::string_view name, const struct stat& st) {
  return HostAttributesWith(StoredAttributes(hostPath, st.st_dev), name, st);
}

std::uint32_t HostAttributesWith(std::uint32_t stored, std::string_view name, const struct stat& st) {
  bool folder = S_ISDIR(st.st_mode);
  std::uint32_t attr = stored & ~faDirectory;
  if (folder) attr |= faDirectory;
  else attr |= faArchive;
  if (!folder && !S_ISREG(st.st_mode)) attr |= faDevice;
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") attr |= faHidden;
  return attr;
}

std::optional<std::uint32_t> HostAttributes(const std::string& hostPath) {
  struct stat own {};
  if (lstat(hostPath.c_str(), &own) != 0) return std::nullopt;
  return HostAttributesFrom(hostPath, own);
}

std::uint32_t HostAttributesFrom(const std::string& hostPath, const struct stat& own) {
  struct stat st = own;
  // A link is its target; one that leads nowhere counts as a file.
  if (S_ISLNK(own.st_mode) && stat(hostPath.c_str(), &st) != 0) st = own;
  std::string_view name = hostPath;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return HostAttributes(hostPath, name, st);
}

// --- Folders that take new files -----------------------------------------------------------------
bool PosixHost::FolderWritable(const std::string& folder) {
  const std::string host = ToHostPath(folder);
  // The effective ids decide, as they do for the copy itself.
  if (faccessat(AT_FDCWD, host.empty() ? "." : host.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  return errno != EACCES && errno != EROFS && errno != EPERM;
}

FolderRightsRemedy HostFolderRightsRemedy() { return FolderRightsRemedy::ChangePermissions; }

// --- Free room on a disk -------------------------------------------------------------------------
std::optional<std::uint64_t> PosixHost::FreeDiskSpace(const std::string& folder) {
  struct statvfs disk {};
  if (folder.empty() || statvfs(ToHostPath(folder).c_str(), &disk) != 0) return std::nullopt;
  // The blocks left to unprivileged writers, as a copy by the user would see them.
  return std::uint64_t{disk.f_bavail} * disk.f_frsize;
}

// --- Output folders ------------------------------------------------------------------------------
// Each part of a path below the folder is opened relative to the one before it (openat with
// O_NOFOLLOW), so that no symbolic link leads a write outside.
namespace {

// A link met where a folder or file is to be opened fails with ELOOP or ENOTDIR; say so.
std::string Reason(int error, int folder, const std::string& name) {
  struct stat status {};
  if ((error == ELOOP || error == ENOTDIR) && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode)) {
    return "it is a symbolic link, which is not followed";
  }
  return std::strerror(error);
}

class PosixOutputFolder final : public HostOutputFolder {
public:
  explicit PosixOutputFolder(std::string path) : path_(std::move(path)) {}

  std::optional<OutputFileKey> Existing(const std::vector<std::string>& parts) override {
    if (!fd_.Valid()) return std::nullopt;
    std::string relative;
    for (const std::string& part : parts) relative += (relative.empty() ? "" : "/") + part;
    struct stat status {};
    if (::fstatat(fd_.Get(), relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return OutputFileKey{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  }

  OutputWrite WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes) override {
    if (!fd_.Valid()) {
      if (std::optional<OutputRefusal> refusal = Open()) return std::move(*refusal);
    }
    // Paths are shown as the user typed the folder: no "./" before a member of the current one.
    std::string shown = path_.empty() ? "" : path_ + "/";
    UniqueFd folder;
    int at = fd_.Get();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      shown += parts[i];
      if (::mkdirat(at, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
        return OutputRefusal{shown, "cannot create the folder: " + Reason(errno, at, parts[i])};
      }
      UniqueFd next(::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.Valid()) return OutputRefusal{shown, "cannot enter the folder: " + Reason(errno, at, parts[i])};
      folder = std::move(next);
      at = folder.Get();
      shown += "/";
    }
    shown += parts.back();
    // The bytes go to a new file beside the target, renamed over it at the end: a link lying
    // at the target (symbolic or hard) is replaced, never written through.
    const std::string partial = "." + parts.back() + "." + std::to_string(::getpid()) + ".rpq-partial";
    UniqueFd file(::openat(at, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.Valid()) return OutputRefusal{shown, "cannot write the file: " + Reason(errno, at, partial)};
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
      const ssize_t written = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) error = written < 0 ? errno : EIO;
      else done += static_cast<std::size_t>(written);
    }
    struct stat status {};
    if (error == 0 && ::fstat(file.Get(), &status) != 0) error = errno;
    if (!file.Close() && error == 0) error = errno;
    if (error == 0 && ::renameat(at, partial.c_str(), at, parts.back().c_str()) != 0) error = errno;
    if (error != 0) {
      ::unlinkat(at, partial.c_str(), 0);
      return OutputRefusal{shown, "cannot write the file: " + Reason(error, at, parts.back())};
    }
    return OutputFileKey{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  }

private:
  std::optional<OutputRefusal> Open() {
    const std::string folder = path_.empty() ? "." : path_;
    if (std::string reason; !MakeFolderAndParents(folder, reason))
      return OutputRefusal{folder, "cannot create the folder: " + reason};
    fd_ = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_.Valid()) return OutputRefusal{folder, std::string("cannot open the folder: ") + std::strerror(errno)};
    return std::nullopt;
  }

  std::string path_;
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<HostOutputFolder> PosixHost::OpenOutputFolder(const std::string& path) {
  return std::make_unique<PosixOutputFolder>(path);
}

std::optional<std::string> PosixHost::OutputNameProblem(const std::vector<std::string>&) { return std::nullopt; }

}  // namespace pellorin
