#pragma once
// Making a change to a folder's entries (a file created or removed) durable.
#include <string>

namespace pellorin {

// Host::SyncFolderOf of the host in use (see platform/Host.h).
bool SyncFolderOf(const std::string& hostPath);

}  // namespace pellorin
