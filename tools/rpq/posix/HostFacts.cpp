#include "HostFacts.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pellorin::rpq {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void PrepareStandardStreams() {}

std::optional<std::string> ReadWriteRefusal(const std::string& hostPath) {
  if (::access(hostPath.c_str(), R_OK | W_OK) == 0) return std::nullopt;
  return std::strerror(errno);
}

}  // namespace pellorin::rpq
