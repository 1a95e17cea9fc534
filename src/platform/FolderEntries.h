#pragma once
// Inside directory search: the entries of one host folder as the host reports them, before
// the search's mask and order apply (platform/FindFile.h gives the attribute rules).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellorin {

struct FolderEntry {
  std::string name;
  std::uint32_t attr = 0;  // the Win32 attribute word
  std::uint64_t size = 0;  // bytes of a file; 0 for a folder
};

// Host::ReadFolderEntries of the host in use (see platform/Host.h).
bool ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard, std::vector<FolderEntry>& entries);

}  // namespace pellorin
