#pragma once
// A few threads that live as long as the process and run the jobs posted to them, oldest first,
// for work that need not hold up the thread that posts it. They wait on the system's condition
// variables, which under Wine take no round trip to its server, as a new thread or an event
// does.

namespace pellorin {

class PostedJob {
public:
  virtual ~PostedJob() = default;
  // Runs on one of the threads (or on the poster's, when no thread could be had).
  virtual void Run() = 0;

private:
  friend class JobThreads;
  bool posted_ = false;  // each under the threads' lock
  bool done_ = false;
};

// Hands the job to the threads; it must live until WaitForJob has returned.
void PostJob(PostedJob& job);
// Waits until the job has run, if it was posted; returns at once otherwise.
void WaitForJob(PostedJob& job);

}  // namespace pellorin
