#include "platform/ExecutablePath.h"

#include <sys/auxv.h>

#include <filesystem>
#include <system_error>

#include "platform/posix/PosixHost.h"

namespace pellorin {

namespace fs = std::filesystem;

std::string PosixHost::ExecutablePath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

std::string StartedProgramPath() {
  const std::string self = ExecutablePath();
  // The path that the starter handed to the system, as it gave it: after the shell's search
  // of PATH, and not resolved through links. A loader started by hand passes its own.
  const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started == nullptr || started[0] == '\0') return self;
  std::error_code error;
  const fs::path whole = fs::absolute(started, error).lexically_normal();
  if (error || !fs::equivalent(whole, self, error) || error) return self;
  return whole.string();
}

}  // namespace pellorin
