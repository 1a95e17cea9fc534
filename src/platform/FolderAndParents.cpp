/*
 * Makes a missing folder by recursing up to the nearest one that exists, then making one level at
 * each return. The host supplies the look and the single making.
 */
#include "platform/FolderAndParents.h"

#include <cerrno>
#include <cstring>

namespace pellorin {

bool MakeFoldersWith(const std::string& hostPath, const FolderMaking& host, std::string& reason) {
  if (hostPath.empty()) {
    reason = std::strerror(EINVAL);
    return false;
  }
  const PathLook there = host.look(hostPath);
  if (there.kind == PathKind::Folder) return true;
  if (there.kind != PathKind::Missing) {
    reason = there.kind == PathKind::Unknown ? there.reason : std::strerror(ENOTDIR);
    return false;
  }
  // The parent first; a trailing separator names the folder before it.
  std::string path = hostPath;
  while (path.size() > 1 && host.separators.find(path.back()) != std::string_view::npos) path.pop_back();
  const std::size_t separator = path.find_last_of(host.separators);
  // For "/a/b" this makes "/a" first; "/a" has its separator at 0, so the root is never asked for.
  if (separator != std::string::npos && separator > 0 && !MakeFoldersWith(path.substr(0, separator), host, reason))
    return false;
  bool standing = false;
  if (host.makeOne(path, standing, reason)) return true;
  // Any other failure keeps the reason makeOne gave; only something already standing earns a
  // second look.
  if (!standing) return false;
  if (host.look(path).kind == PathKind::Folder) return true;  // made meanwhile by another
  reason = std::strerror(ENOTDIR);
  return false;
}

}  // namespace pellorin
