#pragma once
// A path's mapping to the host (platform/WinPath.h) together with what the mapping learns on
// its way: whether an entry is there, and its lstat. The mapping mostly makes that lookup
// anyway, so a caller that needs both pays for one.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/Host.h"

namespace pellorin {

struct HostPathLookup {
  std::string path;   // as ToHostPath gives it
  int error = 0;      // 0 when an entry is there; otherwise the errno of its lstat (ENOENT ...)
  struct stat st {};  // the entry's own (lstat), when it is there
  bool Found() const { return error == 0; }
};

// Host::ToHostPath, through names, a run's cache of folder names, when given (null: each folder
// read afresh).
std::string MapToHostPath(std::string_view path, FolderNameCache* names);
// The same with its lookup.
HostPathLookup LookUpHostPath(std::string_view path, FolderNameCache* names);

}  // namespace pellorin
