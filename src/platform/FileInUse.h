#pragma once
// Whether another open holds a file so that it could not be replaced: on Windows an open
// that shares nothing; here the share locks of platform/FileLock, which the program's own
// opens take.
#include <string>

namespace pellorin {

// Host::FileInUse of the host in use (see platform/Host.h).
bool FileInUse(const std::string& path);

}  // namespace pellorin
