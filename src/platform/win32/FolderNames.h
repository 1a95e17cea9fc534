#pragma once
// The names of folders as a run's cache keeps them (WinHost::NewFolderNameCache), so that a
// copy learns that its destination is new without asking for a name that is not there: under
// Wine each such question reads the whole folder.
#include <string>
#include <string_view>

#include "platform/Host.h"

namespace pellorin {

// Whether the path surely names nothing: the cache names keeps the names of its folder, up to
// date, and none is its name in any letter case. False when names is null, the folder cannot
// be listed, or the name has wildcards (which the system refuses): then the caller asks the
// system.
bool ListedAbsent(FolderNameCache* names, const std::string& path);

// Tell the cache names that this program made the entry name in folder, or removed it
// (renamed it away); nothing when names is null.
void NoteNameCreated(FolderNameCache* names, const std::string& folder, std::string_view name);
void NoteNameRemoved(FolderNameCache* names, const std::string& folder, std::string_view name);

}  // namespace pellorin
