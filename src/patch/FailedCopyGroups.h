#pragma once
// The failed copies of a walk as the reports name them: each file on its own, except the
// files of a folder that the installation lacks (CopyFailure::MissingFolder). Those are one
// entry, the folder with the number of its files, since the folder is what is wrong, and a
// kit's plain folder may hold thousands of files.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "KitWalk.h"

namespace pellorin {

struct FailedCopyGroup {
  std::string destination;  // the file, or the folder, ending in its separator
  CopyFailure cause = CopyFailure::Other;
  std::size_t files = 1;
  bool operator==(const FailedCopyGroup&) const = default;
};

// In walk order; a folder's entry stands where its first file was.
std::vector<FailedCopyGroup> GroupFailedCopies(std::span<const FailedCopy> failed);

}  // namespace pellorin
