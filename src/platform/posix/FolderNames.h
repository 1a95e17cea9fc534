#pragma once
// The names of host folders as the path mapping looks them up without regard to ASCII letter
// case; kept while a FolderNameRun lives (platform/FolderNameRun.h), read afresh otherwise.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace pellorin {

// The one entry of folder (a host path, "" for the current folder) whose name equals part
// without regard to ASCII case, or "" when there is none or more than one. folderStat, when
// given, is the folder's stat made just before, which a run's names are checked against
// instead of a stat of their own.
std::string CaseMatchIn(const std::string& folder, std::string_view part, const struct stat* folderStat = nullptr);

// Tells a run's names that name now exists in folder (both as CaseMatchIn takes them), made
// there by this program; nothing when no run keeps names.
void NoteNameCreated(const std::string& folder, std::string_view name);
// Tells them that this program removed the entry name (or renamed it away) in folder.
void NoteNameRemoved(const std::string& folder, std::string_view name);
// Tells them that this program renamed the entry from to the name to in folder, which was new
// there unless replaced is true: one look at the folder for both changes.
void NoteNameRenamed(const std::string& folder, std::string_view from, std::string_view to, bool replaced);

}  // namespace pellorin
