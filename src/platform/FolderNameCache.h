#pragma once
// A run's cache of its folders' names (platform/Host.h's FolderNameCache), which the run owns
// and gives to the calls that look up its destinations.
#include <memory>

#include "platform/Host.h"

namespace pellorin {

// Host::NewFolderNameCache of the host in use.
std::unique_ptr<FolderNameCache> NewFolderNameCache();

}  // namespace pellorin
