#include "platform/CopyBatch.h"

#include <map>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/FolderSync.h"
#include "platform/WinPath.h"

namespace pellorin {

CopyBatch::~CopyBatch() = default;

bool CopyBatch::MustPlaceBefore(const std::string& folder, const std::string& upperName) const {
  if (staged_.empty()) return false;
  return staged_.size() >= kMaxPending || folder != folder_ || upperNames_.contains(upperName);
}

void CopyBatch::Copy(const std::string& source, const std::string& destination, bool failIfExists, Done done) {
  const std::string folder = ExtractFilePath(destination);
  std::string upperName = AsciiUpperCase(ExtractFileName(destination));
  if (MustPlaceBefore(folder, upperName)) PlaceStaged();
  outcomes_.push_back({destination, std::move(done), false});
  std::unique_ptr<StagedCopy> staged = StageCopy(source, destination, failIfExists);
  if (!staged) return;  // told as failed by the Commit
  folder_ = folder;
  upperNames_.insert(std::move(upperName));
  staged_.push_back({std::move(staged), outcomes_.size() - 1});
}

void CopyBatch::PlaceStaged() {
  if (staged_.empty()) return;
  std::vector<StagedOne> placing = std::exchange(staged_, {});
  upperNames_.clear();
  std::vector<StagedCopy*> copies;
  copies.reserve(placing.size());
  for (const StagedOne& one : placing) copies.push_back(one.staged.get());
  const bool synced = SyncStaged(copies);
  for (StagedOne& one : placing) {
    outcomes_[one.outcome].placed = synced && one.staged->Place();
    one.staged.reset();  // a copy not placed takes its temporary file with it
  }
}

void CopyBatch::Commit() {
  PlaceStaged();
  std::vector<Outcome> told = std::exchange(outcomes_, {});
  // A rename is on the disk only once its folder is: one sync per folder, after its last.
  std::map<std::string, bool> folderSynced;
  for (Outcome& outcome : told) {
    bool copied = outcome.placed;
    if (copied) {
      const auto [folder, first] = folderSynced.try_emplace(ExtractFilePath(outcome.destination), false);
      if (first) folder->second = SyncFolderOf(ToHostPath(outcome.destination));
      copied = folder->second;
    }
    outcome.done(copied);
  }
}

}  // namespace pellorin
