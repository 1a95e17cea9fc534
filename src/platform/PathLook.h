#pragma once
// What lies at a host path, a folder's names, folders made with their parents and a path with
// its links resolved: the calls for the tools' own checks and walks (platform/Host.h), whose
// failures read the same on both hosts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellorin {

// The kind of what lies at a path (Host::LookAtPath).
enum class PathKind {
  Missing,  // nothing: no entry of that name, or a part on the way that is no folder
  Unknown,  // the system would not tell (no right to search a folder on the way ...)
  File,     // a regular file
  Folder,
  Other,  // anything else: a link that is not followed, a fifo, a device ...
};

// Whether a link at the path's end is looked through to what it leads to.
enum class Links { Followed, NotFollowed };

struct PathLook {
  PathKind kind = PathKind::Missing;
  std::uint64_t length = 0;  // a file's bytes
  std::string reason;        // why Missing or Unknown, in the words of the host's C library
};

// Whether something lies at the path looked at: a file, a folder or anything else (what the
// system would not tell of counts as nothing).
inline bool SomethingThere(const PathLook& look) {
  return look.kind != PathKind::Missing && look.kind != PathKind::Unknown;
}

// The calls of the host in use (see platform/Host.h).
PathLook LookAtPath(const std::string& hostPath, Links links);
bool ReadFolderNames(const std::string& hostFolder, std::vector<std::string>& names, std::string& reason);
bool MakeFolders(const std::string& hostPath, std::string& reason);
std::optional<std::string> RealPath(const std::string& hostPath);

}  // namespace pellorin
