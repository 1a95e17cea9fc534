#pragma once
// Members compressed on a pool of worker threads and handed back in their own order, so that
// what is written from them is the same bytes at any number of jobs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "support/Lzo.h"

namespace pellorin::rpq {

// One member made ready by a worker: its stored bytes and what the archive records of them.
struct PackedMember {
  std::vector<std::uint8_t> stored;
  std::uint32_t plainSize = 0;
  bool compressed = false;
};

// Reads and packs member index, with the worker's own compressor. Called on worker threads,
// several at once; may throw.
using PackWork = std::function<PackedMember(std::size_t index, TLzo& compressor)>;
// Takes member index; called on the calling thread, for 0, 1, ... count - 1 in turn.
using TakePacked = std::function<void(std::size_t index, PackedMember&& member)>;

// Runs work for every index below sizes.size() (sizes: each member's plain bytes, as far as
// they are known) on jobs worker threads (at least one; one thread does it all inline). The
// members claimed but not yet taken (while in work their plain bytes and the compressor's
// worst-case output, once done their stored bytes) stay within kPackAheadBytes plus jobs times
// the largest member, or are the one member next to take. A member of 1 MiB or more is
// claimed ahead of its turn while such early ones stay within the jobs' part of that budget,
// so that its bytes are ready when the others reach it and a large member does not leave the
// other workers idle. A worker keeps no output buffer that large for its next member. An
// exception thrown by work or take stops the workers and is rethrown here once they have
// ended; members after it are not taken.
void PackInOrder(std::span<const std::uint64_t> sizes, unsigned jobs, const PackWork& work, const TakePacked& take);

inline constexpr std::uint64_t kPackAheadBytes = 16u << 20;

// The number of jobs when none is asked for: one per core the system reports, at least one.
unsigned DefaultJobs();

}  // namespace pellorin::rpq
