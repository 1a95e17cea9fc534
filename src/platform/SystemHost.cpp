/*
 * Answers calls of Host by handing each one's arguments to the free function of the same name in
 * pellorin and returning its result as it comes. No state is kept between calls. The pellorin:: in
 * front is needed: inside a member the bare name finds the member itself, which would then call
 * itself without end.
 */
#include "platform/SystemHost.h"

#include "platform/DiskSpace.h"
#include "platform/Drives.h"
#include "platform/ExecutablePath.h"
#include "platform/FileInUse.h"
#include "platform/FolderWritable.h"
#include "platform/PathAttributes.h"
#include "platform/WinPath.h"

namespace pellorin {

bool SystemHost::ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                                   std::vector<FolderEntry>& entries) {
  return pellorin::ReadFolderEntries(hostFolder, wildcard, entries);
}
std::optional<std::uint32_t> SystemHost::PathAttributes(const std::string& path) {
  // The folder names argument stays at its default, nullptr, so no run's cache is used.
  return pellorin::PathAttributes(path);
}
std::optional<std::uint64_t> SystemHost::FreeDiskSpace(const std::string& folder) {
  return pellorin::FreeDiskSpace(folder);
}
bool SystemHost::FolderWritable(const std::string& folder) { return pellorin::FolderWritable(folder); }
bool SystemHost::FileInUse(const std::string& path) { return pellorin::FileInUse(path); }
std::string SystemHost::ToHostPath(std::string_view path) { return pellorin::ToHostPath(path); }
std::vector<std::string> SystemHost::LogicalDrives() { return pellorin::LogicalDrives(); }
std::string SystemHost::ExecutablePath() { return pellorin::ExecutablePath(); }

}  // namespace pellorin
