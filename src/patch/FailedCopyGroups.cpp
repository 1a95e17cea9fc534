/*
 * Groups in one pass: folderAt maps a missing folder's text to its index in groups, so its files
 * need not be adjacent in the walk.
 */
#include "FailedCopyGroups.h"

#include <map>

#include "platform/WinPath.h"

namespace pellorin {

std::vector<FailedCopyGroup> GroupFailedCopies(std::span<const FailedCopy> failed) {
  std::vector<FailedCopyGroup> groups;
  std::map<std::string, std::size_t> folderAt;  // a missing folder's entry in groups
  for (const FailedCopy& copy : failed) {
    if (copy.cause != CopyFailure::MissingFolder) {
      groups.push_back({copy.destination, copy.cause, 1});
      continue;
    }
    const std::string folder = ExtractFilePath(copy.destination);
    const auto [at, fresh] = folderAt.try_emplace(folder, groups.size());
    // Starts at 0, since the next line counts this file too.
    if (fresh) groups.push_back({folder, copy.cause, 0});
    ++groups[at->second].files;
  }
  return groups;
}

}  // namespace pellorin
