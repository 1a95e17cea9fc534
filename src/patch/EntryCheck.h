#pragma once
// What an entry of a patch package must be before its stored bytes stay in the archive: the
// rules by which rpq verify judges a member, applied to the entry. Its sizes and offsets lie
// inside its data file (EntryFits, PatchPackage.h); the rest is here. A package with one
// entry that fails is damaged, and is refused whole.
#include <atomic>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "PatchPackage.h"
#include "archive/MemberDataCheck.h"

namespace pellorin {

// The rules that need no stored byte: the archive can read a member of the entry's fileSize
// (below 2 GiB), and a stored entry (flags bit 0 clear) holds exactly its fileSize bytes.
bool EntrySizesAgree(const PatchEntry& entry);

// The flags, as the entry is offered (replaces: whether it replaces a member the archive
// holds, RPQ::Replaces). Every flag bit is carried as given for a new member, but a replaced
// member is marked compressed whatever the entry says, so an entry that replaces one must be
// compressed.
bool EntryFlagsAccepted(const PatchEntry& entry, bool replaces);

// The stored bytes of compressed entries, handed over in batches: each one LZO1X stream that
// the checked decompressor turns into exactly its fileSize bytes. A batch with many bytes to
// check is checked on worker threads while the caller goes on writing the next (the archive's
// journal takes back what was written if the check then fails), so that the check costs the
// apply little of its time; a small one on the caller's thread when it waits. Each checker holds a buffer as large as
// the largest entry it checked; entries above kLargeEntry are the caller's alone, so that
// only one buffer grows that large.
class StepDataCheck {
public:
  StepDataCheck();
  ~StepDataCheck();
  StepDataCheck(const StepDataCheck&) = delete;
  StepDataCheck& operator=(const StepDataCheck&) = delete;

  struct Entry {
    std::uint32_t fileSize = 0;
    std::span<const std::uint8_t> stored;  // valid until Wait returns
    std::uint32_t step = 0;                // the minor of its step, which names its data file
  };
  // Starts checking compressed entries (after waiting for the last ones).
  void Start(std::vector<Entry> entries);
  // Sound: every entry decompressed to its fileSize. Damaged: one did not. LackedMemory: no
  // buffer for an entry's plain bytes, or for a worker, could be had, which tells nothing of
  // the entries (a damaged one found is Damaged all the same).
  enum class Verdict { Sound, Damaged, LackedMemory };
  // Checks what is left of the entries started last on the caller's thread, then waits for
  // the workers. Must be called before the stored bytes go.
  Verdict Wait();
  // After a Damaged verdict: the step of a damaged entry (of the first found, when several are).
  std::uint32_t DamagedStep() const { return damagedStep_; }

private:
  static constexpr std::uint64_t kParallelBytes = std::uint64_t{4} << 20;
  static constexpr std::uint32_t kLargeEntry = 16u << 20;
  void Run(CompressedBytesCheck& check);
  void Check(CompressedBytesCheck& check, const Entry& entry);
  bool Stopped() const { return damaged_ || lackedMemory_; }

  std::vector<CompressedBytesCheck> checks_;  // [0] the caller's, then one per worker
  std::vector<std::thread> workers_;
  std::vector<Entry> shared_;  // taken by the workers and the caller, in turn by next_
  std::vector<Entry> large_;   // the caller's alone
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> damaged_{false};
  std::atomic<std::uint32_t> damagedStep_{0};
  std::atomic<bool> lackedMemory_{false};
};

}  // namespace pellorin
