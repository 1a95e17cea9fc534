// The program's names for the calls of the host in use that are one call each.
#include "platform/DiskSpace.h"
#include "platform/Drives.h"
#include "platform/ExecutablePath.h"
#include "platform/FileInUse.h"
#include "platform/FindFile.h"
#include "platform/FolderEntries.h"
#include "platform/FolderNameCache.h"
#include "platform/FolderWritable.h"
#include "platform/Host.h"
#include "platform/PathAttributes.h"
#include "platform/PathLook.h"
#include "platform/WinPath.h"

namespace pellorin {

bool ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard, std::vector<FolderEntry>& entries) {
  return UsedHost().ReadFolderEntries(hostFolder, wildcard, entries);
}
bool FileExists(const std::string& path) { return UsedHost().FileExists(path); }
std::optional<std::uint32_t> PathAttributes(const std::string& path, FolderNameCache* names) {
  return UsedHost().PathAttributes(path, names);
}
std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) { return UsedHost().FreeDiskSpace(folder); }
bool FolderWritable(const std::string& folder) { return UsedHost().FolderWritable(folder); }
bool FileInUse(const std::string& path, FolderNameCache* names) { return UsedHost().FileInUse(path, names); }
std::string ToHostPath(std::string_view path) { return UsedHost().ToHostPath(path); }
std::vector<std::string> LogicalDrives() { return UsedHost().LogicalDrives(); }
std::string ExecutablePath() { return UsedHost().ExecutablePath(); }
PathLook LookAtPath(const std::string& hostPath, Links links) { return UsedHost().LookAtPath(hostPath, links); }
bool ReadFolderNames(const std::string& hostFolder, std::vector<std::string>& names, std::string& reason) {
  return UsedHost().ReadFolderNames(hostFolder, names, reason);
}
bool MakeFolders(const std::string& hostPath, std::string& reason) { return UsedHost().MakeFolders(hostPath, reason); }
std::optional<std::string> RealPath(const std::string& hostPath) { return UsedHost().RealPath(hostPath); }
std::unique_ptr<FolderNameCache> NewFolderNameCache() { return UsedHost().NewFolderNameCache(); }

}  // namespace pellorin
