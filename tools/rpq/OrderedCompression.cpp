#include "OrderedCompression.h"

#include "HostFacts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace pellorin::rpq {

namespace {

// What the workers and the taker share; every field under lock.
struct Pool {
  std::mutex lock;
  std::condition_variable workerWake;
  std::condition_variable takerWake;
  std::span<const std::uint64_t> sizes;
  std::uint64_t heldBytes = 0;  // of the members claimed and not yet taken: plain, then stored
  std::size_t nextToClaim = 0;
  std::size_t nextToTake = 0;
  bool stopping = false;
  std::map<std::size_t, PackedMember> done;
  std::map<std::size_t, std::exception_ptr> failed;
};

bool MayClaim(const Pool& pool) {
  return pool.nextToClaim == pool.nextToTake || pool.heldBytes + pool.sizes[pool.nextToClaim] <= kPackAheadBytes;
}

void Work(Pool& pool, const PackWork& work) {
  TLzo compressor(LzoWorkMemory::Own);  // each worker's own work memory and output buffer
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock hold(pool.lock);
      pool.workerWake.wait(hold, [&pool] { return pool.stopping || pool.nextToClaim == pool.sizes.size() || MayClaim(pool); });
      if (pool.stopping || pool.nextToClaim == pool.sizes.size()) return;
      index = pool.nextToClaim++;
      pool.heldBytes += pool.sizes[index];
    }
    PackedMember member;
    std::exception_ptr failure;
    try {
      member = work(index, compressor);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard hold(pool.lock);
    if (failure) {
      pool.failed.emplace(index, failure);
    } else {
      pool.heldBytes = pool.heldBytes - pool.sizes[index] + member.stored.size();
      pool.done.emplace(index, std::move(member));
    }
    pool.takerWake.notify_one();
  }
}

// Stops the workers and waits for them, however the taking ends.
class Workers {
public:
  Workers(Pool& pool, unsigned jobs, const PackWork& work) : pool_(pool) {
    for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([&pool, &work] { Work(pool, work); });
  }
  ~Workers() {
    {
      const std::lock_guard hold(pool_.lock);
      pool_.stopping = true;
    }
    pool_.workerWake.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

private:
  Pool& pool_;
  std::vector<std::thread> threads_;
};

PackedMember NextInOrder(Pool& pool) {
  std::unique_lock hold(pool.lock);
  const std::size_t index = pool.nextToTake;
  pool.takerWake.wait(hold, [&pool, index] { return pool.done.contains(index) || pool.failed.contains(index); });
  if (const auto failure = pool.failed.find(index); failure != pool.failed.end()) std::rethrow_exception(failure->second);
  PackedMember member = std::move(pool.done.at(index));
  pool.done.erase(index);
  pool.heldBytes -= member.stored.size();
  ++pool.nextToTake;
  pool.workerWake.notify_all();
  return member;
}

}  // namespace

void PackInOrder(std::span<const std::uint64_t> sizes, unsigned jobs, const PackWork& work, const TakePacked& take) {
  if (jobs <= 1 || sizes.size() <= 1) {
    TLzo compressor;
    for (std::size_t index = 0; index < sizes.size(); ++index) take(index, work(index, compressor));
    return;
  }
  ReturnLargeBlocksWhenFreed();
  Pool pool;
  pool.sizes = sizes;
  const Workers workers(pool, jobs, work);
  for (std::size_t index = 0; index < sizes.size(); ++index) take(index, NextInOrder(pool));
}

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace pellorin::rpq
