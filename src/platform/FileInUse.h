#pragma once
// Whether another open holds a file so that it could not be replaced: on Windows an open
// that shares nothing; here the share locks of platform/FileLock, which the program's own
// opens take.
#include <string>

namespace pellorin {

// True when the file at path (a Windows-style or host path, platform/WinPath) is open
// elsewhere in a way that refuses a writer; false when it is free, or missing.
bool FileInUse(const std::string& path);

}  // namespace pellorin
