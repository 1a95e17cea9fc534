#include "platform/FolderWritable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/WinPath.h"
#include "platform/posix/PosixHost.h"

namespace pellorin {

bool PosixHost::FolderWritable(const std::string& folder) {
  const std::string host = ToHostPath(folder);
  // The effective ids decide, as they do for the copy itself.
  if (faccessat(AT_FDCWD, host.empty() ? "." : host.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  return errno != EACCES && errno != EROFS && errno != EPERM;
}

FolderRightsRemedy HostFolderRightsRemedy() { return FolderRightsRemedy::ChangePermissions; }

}  // namespace pellorin
