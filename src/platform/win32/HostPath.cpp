// Paths on Windows: the program's Windows-style texts are the host's paths as they stand.
#include "platform/WinPath.h"

#include "platform/win32/WinHost.h"

namespace pellorin {

const char kPathSeparator = '\\';

std::string WinHost::ToHostPath(std::string_view path) { return std::string(path); }

}  // namespace pellorin
