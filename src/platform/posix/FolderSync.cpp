/*
 * Flushes the folder that holds a path, so that a name just created or renamed there is on disk.
 */
#include "platform/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/FileEvents.h"
#include "platform/WinPath.h"
#include "platform/posix/UniqueFd.h"

namespace pellorin {

bool SyncFolderOf(const std::string& hostPath) {
  const std::string folder = ExtractFilePath(hostPath);
  const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid() || ::fsync(fd.Get()) != 0) return false;
  // Reported only after a successful fsync.
  if (FileEvents* events = ArmedFileEvents()) events->FolderSynced(folder);
  return true;
}

}  // namespace pellorin
