#pragma once
// The machine's drives, which the folder chooser shows at the top of its tree and which
// Windows-style paths start with.
#include <string>
#include <vector>

namespace pellorin {

// Host::LogicalDrives of the host in use (see platform/Host.h).
std::vector<std::string> LogicalDrives();

}  // namespace pellorin
