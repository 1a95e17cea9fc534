#include "OrderedCompression.h"

#include "HostFacts.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace pellorin::rpq {

namespace {

// A member this large takes one worker long enough (seconds, for text at the strongest level)
// that the others would sit idle waiting for it when its turn to be taken comes: it is
// claimed early instead, however far ahead, and its bytes are ready by then. A worker does
// not keep an output buffer this large for its next member.
constexpr std::uint64_t kEarlyStartBytes = 1u << 20;

// What a member claimed and not yet taken holds: its plain bytes and the compressor's output
// while in work, its stored bytes once done.
std::uint64_t InWorkBytes(std::uint64_t plainSize) {
  return plainSize + TLzo::WorstCaseSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(plainSize, UINT32_MAX)));
}

// What the workers and the taker share; every field under lock.
struct Pool {
  Pool(std::span<const std::uint64_t> memberSizes, unsigned jobs) : sizes(memberSizes), claimed(memberSizes.size()) {
    std::uint64_t largest = 0;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
      if (sizes[index] >= kEarlyStartBytes) large.push_back(index);
      largest = std::max(largest, sizes[index]);
    }
    earlyBudget = jobs * largest;
    budget = kPackAheadBytes + earlyBudget;
  }

  std::mutex lock;
  std::condition_variable workerWake;
  std::condition_variable takerWake;
  std::span<const std::uint64_t> sizes;
  std::vector<std::size_t> large;  // the members started early, in order
  std::vector<bool> claimed;
  std::uint64_t budget = 0;       // for heldBytes
  std::uint64_t earlyBudget = 0;  // what members claimed early may take of it
  std::uint64_t heldBytes = 0;    // by the members claimed and not yet taken (InWorkBytes)
  std::size_t nextToClaim = 0;    // the first member not claimed
  std::size_t nextLarge = 0;      // the first of large not claimed
  std::size_t nextToTake = 0;
  bool stopping = false;
  std::map<std::size_t, PackedMember> done;
  std::map<std::size_t, std::exception_ptr> failed;
};

bool AllClaimed(const Pool& pool) { return pool.nextToClaim == pool.sizes.size(); }

bool Fits(const Pool& pool, std::size_t index, std::uint64_t budget) {
  return index == pool.nextToTake || pool.heldBytes + InWorkBytes(pool.sizes[index]) <= budget;
}

// The member a worker may claim now, if any: the next large one while the early ones leave
// room for it, else the first not claimed.
std::optional<std::size_t> Claimable(const Pool& pool) {
  if (AllClaimed(pool)) return std::nullopt;
  if (pool.nextLarge < pool.large.size() && Fits(pool, pool.large[pool.nextLarge], pool.earlyBudget))
    return pool.large[pool.nextLarge];
  if (Fits(pool, pool.nextToClaim, pool.budget)) return pool.nextToClaim;
  return std::nullopt;
}

void Claim(Pool& pool, std::size_t index) {
  pool.claimed[index] = true;
  pool.heldBytes += InWorkBytes(pool.sizes[index]);
  while (!AllClaimed(pool) && pool.claimed[pool.nextToClaim]) ++pool.nextToClaim;
  while (pool.nextLarge < pool.large.size() && pool.claimed[pool.large[pool.nextLarge]]) ++pool.nextLarge;
}

void Work(Pool& pool, const PackWork& work) {
  std::optional<TLzo> compressor(std::in_place, LzoWorkMemory::Own);  // each worker's own work memory
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock hold(pool.lock);
      pool.workerWake.wait(hold, [&pool] { return pool.stopping || AllClaimed(pool) || Claimable(pool); });
      if (pool.stopping || AllClaimed(pool)) return;
      index = *Claimable(pool);
      Claim(pool, index);
    }
    PackedMember member;
    std::exception_ptr failure;
    try {
      member = work(index, *compressor);
    } catch (...) {
      failure = std::current_exception();
    }
    if (compressor->OutCapacity() >= kEarlyStartBytes) compressor.emplace(LzoWorkMemory::Own);
    const std::lock_guard hold(pool.lock);
    if (failure) {
      pool.failed.emplace(index, failure);
    } else {
      pool.heldBytes = pool.heldBytes - InWorkBytes(pool.sizes[index]) + member.stored.size();
      pool.done.emplace(index, std::move(member));
    }
    pool.takerWake.notify_one();
    pool.workerWake.notify_all();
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
  if (const auto failure = pool.failed.find(index); failure != pool.failed.end())
    std::rethrow_exception(failure->second);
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
  Pool pool(sizes, jobs);
  const Workers workers(pool, jobs, work);
  for (std::size_t index = 0; index < sizes.size(); ++index) take(index, NextInOrder(pool));
}

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace pellorin::rpq
