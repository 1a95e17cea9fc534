#pragma once
// What each host's own Host has in common: the divisions whose back end is a set of functions
// of the host's folder (folder search and attributes, disk facts, paths), which it calls as
// they are.
#include "platform/Host.h"

namespace pellorin {

class SystemHost : public Host {
public:
  bool ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                         std::vector<FolderEntry>& entries) override;
  std::optional<std::uint32_t> PathAttributes(const std::string& path) override;
  std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder) override;
  bool FolderWritable(const std::string& folder) override;
  bool FileInUse(const std::string& path) override;
  std::string ToHostPath(std::string_view path) override;
  std::vector<std::string> LogicalDrives() override;
  std::string ExecutablePath() override;
};

}  // namespace pellorin
