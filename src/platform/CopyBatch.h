#pragma once
// File copies committed in batches: each copy is made as platform/CopyFile.h says, but the
// syncs of several copies into one folder are taken together before their renames, so that
// a thousand small files do not cost a thousand disk round trips, and each folder is synced
// once after its last rename, before any copy into it is reported. A full batch's syncs go
// on beside the making of the next batch, so that the disk's round trips and the copying
// overlap. Each destination is still, at every moment and across a power cut, either its old
// file whole or its new one whole; and once reported copied, it is the new one for good.
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/CopyFile.h"

namespace pellorin {

class CopyBatch {
public:
  // Learns whether one copy was made, its folder synced after it, and whether it replaced a
  // file (one was there when it was staged), or else why it failed (refusal: its staging's, its
  // Place's, Other for a sync); called in the order the copies were asked for.
  using Done = std::function<void(bool copied, bool replaced, CopyRefusal refusal)>;

  // At most this many copies make one batch, each holding its temporary file open until it is
  // placed: one batch syncing and the next one being made, twice as many at most.
  static constexpr std::size_t kMaxPending = 128;

  // names: the run's folder-name cache (platform/Host.h) that the copies' destinations are
  // looked up through, which outlives the batch; null for none.
  explicit CopyBatch(FolderNameCache* names = nullptr) : names_(names) {}
  // What is not committed is given up, and its Done is never called: a copy not yet renamed
  // leaves its destination as it was; one renamed stays, its folder maybe not synced.
  ~CopyBatch();
  CopyBatch(const CopyBatch&) = delete;
  CopyBatch& operator=(const CopyBatch&) = delete;

  // Copies source to destination as CopyFileA would, leaving its sync, its rename and its
  // report pending. The copies waiting for their sync go to the disk when the batch is full:
  // synced beside the next batch, and renamed before that one goes to the disk in turn. All
  // waiting are synced and renamed first when one of them goes to the same name in any letter
  // case (so that the name mapping sees the file the earlier copy makes), or when the copy is
  // renamed in another folder than theirs (a link's target's, for a destination that is a link).
  void Copy(const std::string& source, const std::string& destination, bool failIfExists, Done done);

  // Syncs and renames the copies still waiting, then syncs, once each, every folder that a
  // copy was renamed into since the last Commit, and tells each copy since then its outcome,
  // in order: copied when it was renamed into place and its folder synced afterwards.
  void Commit();

  // The copies asked for whose outcome is not told yet.
  std::size_t Pending() const { return outcomes_.size(); }

private:
  struct Outcome {
    std::string placedPath;  // the host path a staged copy renames over; "" when none was staged
    Done done;
    bool replacing = false;
    bool placed = false;                       // renamed into place
    CopyRefusal refusal = CopyRefusal::Other;  // why it was not, when it was not
  };
  struct StagedOne {
    std::unique_ptr<StagedCopy> staged;
    std::size_t outcome;  // its index in outcomes_
  };
  // Renames in order the copies of a batch, synced or not (then none).
  void Place(std::vector<StagedOne> batch, bool synced);
  // Places the batch syncing, once its syncs are done.
  void PlaceSynced();
  // Places the batch syncing, then the staged copies, synced now.
  void PlaceAll();
  // Places the batch syncing and starts the staged copies' syncs, on a thread of their own.
  void SyncStagedBeside();
  void WaitSynced();
  // Destroys copies placed on a thread of its own, once the ones before are: letting go of
  // the files they replaced costs about as much as making them, and needs nothing of the
  // thread that makes the next ones.
  void Release(std::vector<std::unique_ptr<StagedCopy>> placed);
  void WaitReleased();

  FolderNameCache* names_;
  std::vector<Outcome> outcomes_;       // every copy since the last Commit, in order
  std::vector<StagedOne> staged_;       // those waiting for their sync and rename
  std::string folder_;                  // the host folder the staged copies are renamed in
  std::set<std::string> upperNames_;    // their names, letters in upper case
  std::vector<StagedOne> syncing_;      // the batch whose syncs are under way, beside
  std::set<std::string> syncingNames_;  // its names, letters in upper case
  std::thread syncer_;                  // making them
  bool syncingSynced_ = false;          // what they came to, once syncer_ is joined
  std::thread releasing_;               // destroying the copies placed last
};

}  // namespace pellorin
