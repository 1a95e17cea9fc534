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
// members claimed but not yet taken (their plain bytes while in work, their stored bytes once
// done) stay within kPackAheadBytes, or are the one member next to take: a large member does
// not leave the other workers idle, and memory stays within that budget plus each worker's
// output buffer (the largest member it compressed). An exception thrown by work or take stops the
// workers and is rethrown here once they have ended; members after it are not taken.
void PackInOrder(std::span<const std::uint64_t> sizes, unsigned jobs, const PackWork& work, const TakePacked& take);

inline constexpr std::uint64_t kPackAheadBytes = 24u << 20;

// The number of jobs when none is asked for: one per core the system reports, at least one.
unsigned DefaultJobs();

}  // namespace pellorin::rpq
