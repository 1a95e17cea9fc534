#include "HostFacts.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FindFile.h"
#include "platform/posix/HostAttributes.h"

namespace pellorin::rpq {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void PrepareStandardStreams() {}

void ReturnLargeBlocksWhenFreed() {
  // A fixed threshold: glibc would otherwise raise it after the first large free and serve
  // later large blocks from per-thread arenas that keep them.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

std::optional<std::string> ReadWriteRefusal(const std::string& hostPath) {
  if (::access(hostPath.c_str(), R_OK | W_OK) != 0) return std::strerror(errno);
  // Refused as Windows refuses it, also to root (support/FileAccess.h).
  if (const std::optional<std::uint32_t> attr = HostAttributes(hostPath); attr && (*attr & faReadOnly) != 0)
    return std::string(kReadOnlyReason);
  return std::nullopt;
}

}  // namespace pellorin::rpq
