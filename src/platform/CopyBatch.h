#pragma once
// File copies committed in batches: each copy is made as platform/CopyFile.h says, but the
// syncs of several copies into one folder are taken together before their renames, so that
// a thousand small files do not cost a thousand disk round trips. Each destination is still,
// at every moment and across a power cut, either its old file whole or its new one whole.
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/CopyFile.h"

namespace pellorin {

class CopyBatch {
public:
  // Learns whether one copy was made; called in the order the copies were asked for.
  using Done = std::function<void(bool copied)>;

  // At most this many copies wait for the disk at once, each holding its temporary file open.
  static constexpr std::size_t kMaxPending = 128;

  CopyBatch() = default;
  // What is pending is given up: those destinations stay as they were, and their Done is
  // never called.
  ~CopyBatch();
  CopyBatch(const CopyBatch&) = delete;
  CopyBatch& operator=(const CopyBatch&) = delete;

  // Copies source to destination as CopyFileA would, leaving its sync and rename pending.
  // The pending copies are committed first when the batch is full, when the destination lies
  // in another folder than theirs, or when one of them goes to the same name in any letter
  // case (so that the name mapping sees the file the earlier copy makes). A copy that fails
  // at once commits the pending ones first, so that done is still called in order.
  void Copy(const std::string& source, const std::string& destination, bool failIfExists, Done done);

  // Takes the pending copies to the disk together, then renames each into place in order and
  // tells each its outcome.
  void Commit();

  std::size_t Pending() const { return pending_.size(); }

private:
  struct PendingCopy {
    std::unique_ptr<StagedCopy> staged;
    Done done;
  };
  bool MustCommitBefore(const std::string& folder, const std::string& upperName) const;

  std::vector<PendingCopy> pending_;
  std::string folder_;                 // the pending copies' folder
  std::set<std::string> upperNames_;  // their names, letters in upper case
};

}  // namespace pellorin
