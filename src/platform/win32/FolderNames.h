#pragma once
// The names of folders as a run's cache keeps them (WinHost::NewFolderNameCache), so that a
// copy learns that its destination is new without asking for a name that is not there: under
// Wine each such question reads the whole folder.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Host.h"

namespace pellorin {

// Whether the path surely names nothing: the cache names keeps the names of its folder, up to
// date, and none is its name in any letter case. False when names is null, the folder cannot
// be listed, or the name has wildcards (which the system refuses): then the caller asks the
// system. When true, exactCaseFolder (if given) gets the folder in Wine's exact-case form
// (ExactCaseFolder.h), kept with its names: the path's folder stays as listed as long as they do.
bool ListedAbsent(FolderNameCache* names, const std::string& path, std::wstring* exactCaseFolder = nullptr);
// ListedAbsent for several names in one folder, whose state is looked at once for them all.
std::vector<bool> ListedAbsentIn(FolderNameCache* names, const std::string& folder,
                                 std::span<const std::string> fileNames, std::wstring* exactCaseFolder = nullptr);

// Tell the cache names that this program made the entry name in folder, or removed it
// (renamed it away); nothing when names is null.
void NoteNameCreated(FolderNameCache* names, const std::string& folder, std::string_view name);
void NoteNameRemoved(FolderNameCache* names, const std::string& folder, std::string_view name);
// The same for a rename within folder: one look at the folder for both names.
void NoteNameRenamed(FolderNameCache* names, const std::string& folder, std::string_view from, std::string_view to);
// The same for several renames within folder (from, to), with one look at the folder.
void NoteNamesRenamed(FolderNameCache* names, const std::string& folder,
                      std::span<const std::pair<std::string, std::string>> renames);

}  // namespace pellorin
