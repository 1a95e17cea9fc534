// The run lock and its front request over the host in use's.
#include "platform/OneRun.h"

namespace pellorin {

RunLock::RunLock(std::unique_ptr<HeldRunLock> held) : held_(std::move(held)) {}
RunLock::~RunLock() = default;

std::unique_ptr<RunLock> RunLock::Take(Outcome& outcome) {
  std::unique_ptr<HeldRunLock> held = UsedHost().TakeRunLock(outcome);
  if (!held) return nullptr;
  return std::unique_ptr<RunLock>(new RunLock(std::move(held)));
}

bool OtherRunHoldsRunLock() { return UsedHost().OtherRunHoldsRunLock(); }
void BringOtherRunToFront(const std::string& caption) { UsedHost().BringOtherRunToFront(caption); }
std::string RunFrontRequestPath() { return UsedHost().RunFrontRequestPath(); }

}  // namespace pellorin
