#include "common/WatchedHost.h"

namespace pellorin::test {

// A Linux host's files are spelled as their callers gave them.
std::string OneSpelling(const std::string& hostPath) { return hostPath; }

}  // namespace pellorin::test
