// Paths on Windows: the program's Windows-style texts are the host's paths as they stand.
#include "platform/WinPath.h"

namespace pellorin {

const char kPathSeparator = '\\';

std::string ToHostPath(std::string_view path) { return std::string(path); }

}  // namespace pellorin
