/*
 * Hands the syncing of a path's folder to the host.
 */
#include "platform/FolderSync.h"

#include "platform/Host.h"

namespace pellorin {

bool SyncFolderOf(const std::string& hostPath) { return UsedHost().SyncFolderOf(hostPath); }

}  // namespace pellorin
