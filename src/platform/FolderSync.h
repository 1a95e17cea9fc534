#pragma once
// Making a change to a folder's entries (a file created or removed) durable.
#include <string>

namespace pellorin {

// Syncs the folder that holds the host path's last part (the current folder for a bare
// name), so that the creation or removal of that entry survives a power cut. False when the
// folder cannot be opened or synced; true on a Windows file system that cannot flush a folder
// at all (FAT, some network shares), where flushing a file makes its own entry durable.
bool SyncFolderOf(const std::string& hostPath);

}  // namespace pellorin
