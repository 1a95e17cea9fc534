#include "platform/CopyBatch.h"

#include <map>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/AsciiCase.h"
#include "platform/FolderSync.h"
#include "platform/WinPath.h"

namespace pellorin {

CopyBatch::~CopyBatch() {
  WaitSynced();
  WaitReleased();
}

void CopyBatch::Copy(const std::string& source, const std::string& destination, bool failIfExists, Done done) {
  std::string upperName = AsciiUpperCase(ExtractFileName(destination));
  if (upperNames_.contains(upperName) || syncingNames_.contains(upperName)) PlaceAll();
  else if (staged_.size() >= kMaxPending) SyncStagedBeside();
  outcomes_.push_back({std::string(), std::move(done), false, false, CopyRefusal::Other});
  CopyStaging staging = StageCopy(source, destination, failIfExists, names_);
  if (const CopyRefused* refused = std::get_if<CopyRefused>(&staging)) {
    outcomes_.back().refusal = refused->kind;
    return;  // told as failed by the Commit
  }
  std::unique_ptr<StagedCopy> staged = std::move(std::get<std::unique_ptr<StagedCopy>>(staging));
  // One batch is the copies renamed in one folder (a link's target's, where the destination is
  // a link), so that one sync of its file system and one of the folder cover them all.
  const std::string folder = ExtractFilePath(staged->PlacedPath());
  if (!staged_.empty() && folder != folder_) PlaceAll();
  folder_ = folder;
  outcomes_.back().placedPath = staged->PlacedPath();
  outcomes_.back().replacing = staged->Replacing();
  upperNames_.insert(std::move(upperName));
  staged_.push_back({std::move(staged), outcomes_.size() - 1});
}

namespace {

template <typename Batch>
std::vector<StagedCopy*> CopiesOf(const Batch& batch) {
  std::vector<StagedCopy*> copies;
  copies.reserve(batch.size());
  for (const auto& one : batch) copies.push_back(one.staged.get());
  return copies;
}

}  // namespace

void CopyBatch::Place(std::vector<StagedOne> batch, bool synced) {
  // The copies placed before are let go first: one of their files, still held open until then
  // (on Windows), may be the one that a copy here replaces.
  WaitReleased();
  const std::vector<bool> placedOnes = synced ? PlaceStaged(CopiesOf(batch)) : std::vector<bool>(batch.size(), false);
  std::vector<std::unique_ptr<StagedCopy>> placed;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    StagedOne& one = batch[i];
    Outcome& outcome = outcomes_[one.outcome];
    outcome.placed = placedOnes[i];
    if (synced && !outcome.placed) outcome.refusal = one.staged->PlaceRefusal();
    if (outcome.placed) placed.push_back(std::move(one.staged));
    else one.staged.reset();  // a copy not placed takes its temporary file with it
  }
  Release(std::move(placed));
}

void CopyBatch::WaitSynced() {
  if (syncer_.joinable()) syncer_.join();
}

void CopyBatch::PlaceSynced() {
  WaitSynced();
  syncingNames_.clear();
  if (!syncing_.empty()) Place(std::exchange(syncing_, {}), syncingSynced_);
}

void CopyBatch::PlaceAll() {
  PlaceSynced();
  if (staged_.empty()) return;
  std::vector<StagedOne> batch = std::exchange(staged_, {});
  upperNames_.clear();
  const bool synced = SyncStaged(CopiesOf(batch));
  Place(std::move(batch), synced);
}

// Until it is joined, the syncer alone touches the batch syncing.
void CopyBatch::SyncStagedBeside() {
  PlaceSynced();
  syncing_ = std::exchange(staged_, {});
  syncingNames_ = std::exchange(upperNames_, {});
  try {
    syncer_ = std::thread([this] { syncingSynced_ = SyncStaged(CopiesOf(syncing_)); });
  } catch (const std::system_error&) {
    syncingSynced_ = SyncStaged(CopiesOf(syncing_));  // no thread to be had: synced here
  }
}

void CopyBatch::Release(std::vector<std::unique_ptr<StagedCopy>> placed) {
  WaitReleased();
  if (placed.empty()) return;
  try {
    releasing_ = std::thread([copies = std::move(placed)]() mutable { copies.clear(); });
  } catch (const std::system_error&) {
    // No thread to be had: they are released here, as the copies go out of scope.
  }
}

void CopyBatch::WaitReleased() {
  if (releasing_.joinable()) releasing_.join();
}

void CopyBatch::Commit() {
  PlaceAll();
  WaitReleased();  // what the copies replaced is given back before they are told
  std::vector<Outcome> told = std::exchange(outcomes_, {});
  // A rename is on the disk only once its folder is: one sync per folder, after its last.
  std::map<std::string, bool> folderSynced;
  for (Outcome& outcome : told) {
    bool copied = outcome.placed;
    if (copied) {
      const auto [folder, first] = folderSynced.try_emplace(ExtractFilePath(outcome.placedPath), false);
      if (first) folder->second = SyncFolderOf(outcome.placedPath);
      copied = folder->second;
    }
    outcome.done(copied, outcome.replacing, outcome.refusal);
  }
}

}  // namespace pellorin
