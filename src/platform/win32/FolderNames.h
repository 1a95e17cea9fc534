#pragma once
// The names of folders as a run keeps them (platform/FolderNameRun.h), so that a copy learns
// that its destination is new without asking for a name that is not there: under Wine each
// such question reads the whole folder.
#include <string>
#include <string_view>

namespace pellorin {

// Whether the path surely names nothing: a run keeps the names of its folder, up to date, and
// none is its name in any letter case. False when no run keeps names, the folder cannot be
// listed, or the name has wildcards (which the system refuses): then the caller asks the system.
// When true, exactCaseFolder (if given) gets the folder in Wine's exact-case form
// (ExactCaseFolder.h), kept with its names: the path's folder stays as listed as long as they do.
bool ListedAbsent(const std::string& path, std::wstring* exactCaseFolder = nullptr);

// Tell a run's names that this program made the entry name in folder, or removed it (renamed
// it away); nothing when no run keeps names.
void NoteNameCreated(const std::string& folder, std::string_view name);
void NoteNameRemoved(const std::string& folder, std::string_view name);
// The same for a rename within folder: one look at the folder for both names.
void NoteNameRenamed(const std::string& folder, std::string_view from, std::string_view to);

}  // namespace pellorin
