#include "platform/CopyBatch.h"

#include <utility>

#include "platform/AsciiCase.h"
#include "platform/WinPath.h"

namespace pellorin {

CopyBatch::~CopyBatch() = default;

bool CopyBatch::MustCommitBefore(const std::string& folder, const std::string& upperName) const {
  if (pending_.empty()) return false;
  return pending_.size() >= kMaxPending || folder != folder_ || upperNames_.contains(upperName);
}

void CopyBatch::Copy(const std::string& source, const std::string& destination, bool failIfExists, Done done) {
  const std::string folder = ExtractFilePath(destination);
  std::string upperName = AsciiUpperCase(ExtractFileName(destination));
  if (MustCommitBefore(folder, upperName)) Commit();
  std::unique_ptr<StagedCopy> staged = StageCopy(source, destination, failIfExists);
  if (!staged) {
    Commit();
    done(false);
    return;
  }
  folder_ = folder;
  upperNames_.insert(std::move(upperName));
  pending_.push_back({std::move(staged), std::move(done)});
}

void CopyBatch::Commit() {
  if (pending_.empty()) return;
  std::vector<PendingCopy> committing = std::exchange(pending_, {});
  upperNames_.clear();
  std::vector<StagedCopy*> staged;
  staged.reserve(committing.size());
  for (const PendingCopy& copy : committing) staged.push_back(copy.staged.get());
  const bool synced = SyncStaged(staged);
  for (PendingCopy& copy : committing) {
    const bool placed = synced && copy.staged->Place();
    copy.staged.reset();  // a copy not placed takes its temporary file with it
    copy.done(placed);
  }
}

}  // namespace pellorin
