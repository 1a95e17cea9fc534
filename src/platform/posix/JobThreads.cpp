#include "platform/posix/JobThreads.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pellorin {

class JobThreads {
public:
  // Left alive at the process's end, as its threads are.
  static JobThreads& Shared();

  void Post(PostedJob& job) {
    std::unique_lock hold(lock_);
    job.postedTo_ = this;
    job.done_ = false;
    waiting_.push_back(&job);
    if (idle_ < waiting_.size() && started_ < kJobThreads && Start()) ++started_;
    if (started_ == 0) {
      waiting_.pop_back();
      job.postedTo_ = nullptr;
      hold.unlock();
      job.Run();
      return;
    }
    hold.unlock();
    jobWaits_.notify_one();
  }

  bool Wait(PostedJob& job) {
    std::unique_lock hold(lock_);
    JobThreads* const postedTo = std::exchange(job.postedTo_, nullptr);
    if (postedTo == nullptr) return true;
    if (postedTo != this) return false;
    jobDone_.wait(hold, [&job] { return job.done_; });
    return true;
  }

private:
  explicit JobThreads(JobThreads* parents) : parents_(parents) {}

  bool Start() {
    try {
      std::thread([this] { RunJobs(); }).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  [[noreturn]] void RunJobs() {
    for (;;) {
      std::unique_lock hold(lock_);
      ++idle_;
      jobWaits_.wait(hold, [this] { return !waiting_.empty(); });
      --idle_;
      PostedJob& job = *waiting_.front();
      waiting_.pop_front();
      hold.unlock();
      job.Run();
      hold.lock();
      job.done_ = true;  // the job may be gone once the lock is let go
      hold.unlock();
      jobDone_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable jobWaits_;
  std::condition_variable jobDone_;
  std::deque<PostedJob*> waiting_;
  std::size_t started_ = 0;
  std::size_t idle_ = 0;
  // A forked child's are new, as its parent's threads are not in it (and its lock may be
  // held): those are kept, never used again.
  [[maybe_unused]] JobThreads* parents_;
};

namespace {

JobThreads* current = nullptr;

}  // namespace

JobThreads& JobThreads::Shared() {
  static std::once_flag made;
  std::call_once(made, [] {
    current = new JobThreads(nullptr);
    // Only the forking thread is in the child, which runs this before anything else.
    pthread_atfork(nullptr, nullptr, [] { current = new JobThreads(current); });
  });
  return *current;
}

void PostJob(PostedJob& job) { JobThreads::Shared().Post(job); }
bool WaitForJob(PostedJob& job) { return JobThreads::Shared().Wait(job); }

}  // namespace pellorin
