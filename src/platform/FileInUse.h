#pragma once
// Whether another open holds a file so that it could not be replaced: on Windows an open
// that shares nothing; here the share locks of platform/FileLock, which the program's own
// opens take.
#include <string>

namespace pellorin {

class FolderNameCache;  // platform/Host.h

// Host::FileInUse of the host in use (see platform/Host.h), through a run's folder names when
// given.
bool FileInUse(const std::string& path, FolderNameCache* names = nullptr);

}  // namespace pellorin
