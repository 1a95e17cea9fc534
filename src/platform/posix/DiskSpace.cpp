#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

#include "platform/WinPath.h"
#include "platform/posix/PosixHost.h"

namespace pellorin {

std::optional<std::uint64_t> PosixHost::FreeDiskSpace(const std::string& folder) {
  struct statvfs disk {};
  if (folder.empty() || statvfs(ToHostPath(folder).c_str(), &disk) != 0) return std::nullopt;
  // The blocks left to unprivileged writers, as a copy by the user would see them.
  return std::uint64_t{disk.f_bavail} * disk.f_frsize;
}

}  // namespace pellorin
