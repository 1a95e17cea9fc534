#include "EntryCheck.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "support/FileAccess.h"

namespace pellorin {

namespace {

// Beside the caller, who goes on writing: as many as the machine has cores to spare, a few.
unsigned WorkerCount() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u) - 1; }

}  // namespace

bool EntrySizesAgree(const PatchEntry& entry) {
  return entry.fileSize <= kMaxFilePosition && (entry.IsCompressed() || entry.storedSize == entry.fileSize);
}

bool EntryFlagsAccepted(const PatchEntry& entry, bool replaces) { return entry.IsCompressed() || !replaces; }

StepDataCheck::StepDataCheck() : checks_(1 + WorkerCount()) {}

StepDataCheck::~StepDataCheck() {
  damaged_ = true;  // the workers stop at their next entry
  for (std::thread& worker : workers_) worker.join();
}

void StepDataCheck::Start(std::vector<Entry> entries) {
  Wait();
  std::uint64_t bytes = 0;
  for (const Entry& entry : entries) {
    (entry.fileSize > kLargeEntry ? large_ : shared_).push_back(entry);
    bytes += entry.fileSize;
  }
  next_ = 0;
  if (bytes < kParallelBytes) return;
  try {
    for (std::size_t w = 1; w < checks_.size(); ++w) {
      workers_.emplace_back([this, w] {
        try {
          Run(checks_[w]);
        } catch (const std::bad_alloc&) {  // no room for a problem's text
          lackedMemory_ = true;
        }
      });
    }
  } catch (const std::system_error&) {  // no thread to be had: the caller checks what is left
  }
}

void StepDataCheck::Check(CompressedBytesCheck& check, const Entry& entry) {
  if (check.Problem(entry.stored, entry.fileSize).empty()) return;
  if (check.LackedMemory()) {
    lackedMemory_ = true;
  } else if (!damaged_.exchange(true)) {
    damagedStep_ = entry.step;
  }
}

void StepDataCheck::Run(CompressedBytesCheck& check) {
  for (std::size_t i = next_++; i < shared_.size() && !Stopped(); i = next_++) Check(check, shared_[i]);
}

StepDataCheck::Verdict StepDataCheck::Wait() {
  Run(checks_[0]);
  for (const Entry& entry : large_) {
    if (!Stopped()) Check(checks_[0], entry);
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  shared_.clear();
  large_.clear();
  const bool lacked = lackedMemory_.exchange(false);
  return damaged_.exchange(false) ? Verdict::Damaged : lacked ? Verdict::LackedMemory : Verdict::Sound;
}

}  // namespace pellorin
