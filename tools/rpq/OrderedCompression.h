#pragma once
// Members compressed on a pool of worker threads and handed back in their own order, so that
// what is written from them is the same bytes at any number of jobs.
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Runs work for every index below count on jobs worker threads (at least one; one thread does
// it all inline), keeping at most two members per job done ahead of take, so that memory stays
// near the largest member times the jobs. An exception thrown by work or take stops the
// workers and is rethrown here once they have ended; members after it are not taken.
void PackInOrder(std::size_t count, unsigned jobs, const PackWork& work, const TakePacked& take);

// The number of jobs when none is asked for: one per core the system reports, at least one.
unsigned DefaultJobs();

}  // namespace pellorin::rpq
