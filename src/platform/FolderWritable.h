#pragma once
// Whether new files can be made in a folder, asked without making one: for telling a
// read-only installation folder from the other reasons a copy or an update fails.
#include <string>

namespace pellorin {

// Host::FolderWritable of the host in use (see platform/Host.h).
bool FolderWritable(const std::string& folder);

// How a player gets the right to write a folder that refuses new files: on Windows a
// program run by a standard user may not write where the system keeps programs, and the same
// program started as administrator may; on Linux the folder's permissions and owner decide.
enum class FolderRightsRemedy { ChangePermissions, RunAsAdministrator };
FolderRightsRemedy HostFolderRightsRemedy();

}  // namespace pellorin
