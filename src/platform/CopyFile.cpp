/*
 * Forwards each copy step to the host in use, and builds the single-file copy from the same stage,
 * sync and place steps.
 */
#include "platform/CopyFile.h"

namespace pellorin {

bool CopyFileA(const std::string& source, const std::string& destination, bool failIfExists) {
  CopyStaging staged = StageCopy(source, destination, failIfExists);
  const auto* copy = std::get_if<std::unique_ptr<StagedCopy>>(&staged);
  if (copy == nullptr) return false;
  StagedCopy* const one = copy->get();
  // The sync must succeed before the rename, or a power cut could leave the destination without
  // its bytes; if either fails, destroying staged removes the temporary file.
  return SyncStaged({&one, 1}) && one->Place();
}

CopyStaging StageCopy(const std::string& source, const std::string& destination, bool failIfExists,
                      FolderNameCache* names) {
  Host& host = UsedHost();
  return host.StageCopy(source, destination, failIfExists, host, names);
}

bool SyncStaged(std::span<StagedCopy* const> copies) { return UsedHost().SyncStaged(copies); }

std::vector<bool> PlaceStaged(std::span<StagedCopy* const> copies) { return UsedHost().PlaceStaged(copies); }

void RemoveStaleCopyTemps(const std::string& folder) {
  Host& host = UsedHost();
  host.RemoveStaleCopyTemps(folder, host);
}

}  // namespace pellorin
