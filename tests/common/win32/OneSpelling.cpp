#include "common/WatchedHost.h"
#include "platform/win32/FullPath.h"
#include "platform/win32/WideText.h"

namespace pellorin::test {

std::string OneSpelling(const std::string& hostPath) { return EventPath(WideText(hostPath)); }

}  // namespace pellorin::test
