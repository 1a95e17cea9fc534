/*
 * Takes one copy through staging, sync and rename; a failed sync destroys the staged copy
 * unplaced.
 */
#include "platform/CopyFile.h"

namespace pellorin {

bool CopyFileA(const std::string& source, const std::string& destination, bool failIfExists) {
  const std::unique_ptr<StagedCopy> copy = StageCopy(source, destination, failIfExists);
  if (!copy) return false;
  StagedCopy* const one = copy.get();
  return SyncStaged({&one, 1}) && copy->Place();
}

}  // namespace pellorin
