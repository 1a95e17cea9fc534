#pragma once

// A few threads of the process's own that run the jobs posted to them, oldest first, beside
// the thread that posts them: started one by one as jobs wait with no thread free, up to
// kJobThreads, and never ended (the process's end ends them). A child forked from the process
// has none of its parent's threads: it starts its own.

#include <cstddef>

namespace pellorin {

class JobThreads;

class PostedJob {
public:
  virtual ~PostedJob() = default;
  // Runs on one of the threads (or on the poster's, when no thread could be had).
  virtual void Run() = 0;

private:
  friend class JobThreads;
  JobThreads* postedTo_ = nullptr;  // each under the threads' lock
  bool done_ = false;
};

constexpr std::size_t kJobThreads = 4;

// Hands the job to the threads; it must live until WaitForJob has returned.
void PostJob(PostedJob& job);
// Waits until the job has run, if it was posted; returns at once otherwise. False for a job
// posted in the parent of this process, before it was forked, which none of its threads runs.
bool WaitForJob(PostedJob& job);

}  // namespace pellorin
