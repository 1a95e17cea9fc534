#pragma once
// The names of host folders as the path mapping looks them up without regard to ASCII letter
// case: through a run's cache when it is given one (PosixHost::NewFolderNameCache), read
// afresh otherwise.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/Host.h"

namespace pellorin {

// The one entry of folder (a host path, "" for the current folder) whose name equals part
// without regard to ASCII case, or "" when there is none or more than one. names: the run's
// cache, or null. folderStat, when given, is the folder's stat made just before, which the
// cache's names are checked against instead of a stat of their own.
std::string CaseMatchIn(FolderNameCache* names, const std::string& folder, std::string_view part,
                        const struct stat* folderStat);

// Tells the cache names that name now exists in folder (both as CaseMatchIn takes them), made
// there by this program; nothing when names is null.
void NoteNameCreated(FolderNameCache* names, const std::string& folder, std::string_view name);
// Tells it that this program removed the entry name (or renamed it away) in folder.
void NoteNameRemoved(FolderNameCache* names, const std::string& folder, std::string_view name);
// Tells it that this program renamed the entry from to the name to in folder, which was new
// there unless replaced is true: one look at the folder for both changes.
void NoteNameRenamed(FolderNameCache* names, const std::string& folder, std::string_view from, std::string_view to,
                     bool replaced);

}  // namespace pellorin
