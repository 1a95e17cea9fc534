#pragma once
// One run of the program at a time in the user's session: adapters over the host in use's run
// lock and its front request (platform/Host.h, "One run", which says what each does).
#include <memory>
#include <string>

#include "platform/Host.h"

namespace pellorin {

class RunLock {
public:
  using Outcome = RunLockOutcome;

  // Takes the lock without waiting (Host::TakeRunLock): the lock lives as long as the object.
  static std::unique_ptr<RunLock> Take(Outcome& outcome);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

private:
  explicit RunLock(std::unique_ptr<HeldRunLock> held);
  std::unique_ptr<HeldRunLock> held_;
};

bool OtherRunHoldsRunLock();
void BringOtherRunToFront(const std::string& caption);
std::string RunFrontRequestPath();

}  // namespace pellorin
