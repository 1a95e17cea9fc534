// The threads that run posted jobs: started one by one as jobs wait with no thread free, up to
// a few, and never ended (the process's end ends them).
#include "platform/win32/PostedJobs.h"

#include <cstddef>
#include <deque>

#include "platform/win32/Windows.h"

namespace pellorin {

// Post queues a pointer to the caller's job under lock_ and wakes one thread; RunJobs takes the
// oldest, runs it unlocked and calls Finish, which wakes every waiter to recheck its own job. The
// queue, both counts and each job's two flags change only under lock_.
class JobThreads {
public:
  // Left alive at the process's end, as its threads are.
  static JobThreads& Shared() {
    static JobThreads* const threads = new JobThreads;
    return *threads;
  }

  void Post(PostedJob& job) {
    ::AcquireSRWLockExclusive(&lock_);
    job.posted_ = true;
    job.done_ = false;
    waiting_.push_back(&job);
    // idle_ still counts a woken thread until it retakes the lock, so it is compared with the
    // queue's length: one idle and two waiting starts another, below the limit.
    const bool start = idle_ < waiting_.size() && started_ < kThreads;
    if (start && Start()) ++started_;
    const bool none = started_ == 0;
    // With no thread started nothing else can be queued, so the back is this job, which then runs
    // on the poster's thread.
    if (none) waiting_.pop_back();
    ::ReleaseSRWLockExclusive(&lock_);
    if (none) {
      job.Run();
      Finish(job);
    } else {
      ::WakeConditionVariable(&jobWaits_);
    }
  }

  void Wait(PostedJob& job) {
    ::AcquireSRWLockExclusive(&lock_);
    while (job.posted_ && !job.done_) ::SleepConditionVariableSRW(&jobDone_, &lock_, INFINITE, 0);
    // Clearing this makes a second Wait return at once until the job is posted again.
    job.posted_ = false;
    ::ReleaseSRWLockExclusive(&lock_);
  }

private:
  static constexpr std::size_t kThreads = 4;

  bool Start() {
    const HANDLE thread = ::CreateThread(nullptr, 0, RunJobs, this, 0, nullptr);
    if (thread == nullptr) return false;
    ::CloseHandle(thread);
    return true;
  }

  static DWORD WINAPI RunJobs(LPVOID parameter) {
    auto& threads = *static_cast<JobThreads*>(parameter);
    for (;;) {
      ::AcquireSRWLockExclusive(&threads.lock_);
      ++threads.idle_;
      while (threads.waiting_.empty()) ::SleepConditionVariableSRW(&threads.jobWaits_, &threads.lock_, INFINITE, 0);
      --threads.idle_;
      PostedJob& job = *threads.waiting_.front();
      threads.waiting_.pop_front();
      ::ReleaseSRWLockExclusive(&threads.lock_);
      // Run is called without the lock, so other jobs can be posted and finished meanwhile.
      job.Run();
      threads.Finish(job);
    }
  }

  void Finish(PostedJob& job) {
    ::AcquireSRWLockExclusive(&lock_);
    // Once the lock is released the waiter may destroy the job, so it is not touched after this.
    job.done_ = true;
    ::ReleaseSRWLockExclusive(&lock_);
    ::WakeAllConditionVariable(&jobDone_);
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE jobWaits_ = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE jobDone_ = CONDITION_VARIABLE_INIT;
  std::deque<PostedJob*> waiting_;
  std::size_t started_ = 0;
  std::size_t idle_ = 0;
};

void PostJob(PostedJob& job) { JobThreads::Shared().Post(job); }

void WaitForJob(PostedJob& job) { JobThreads::Shared().Wait(job); }

}  // namespace pellorin
