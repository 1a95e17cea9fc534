// The run lock: one holder at a time, in this process or another, and this process's own hold
// never taken for another run's.
#include "platform/OneRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/ChildRun.h"
#include "common/RunLockSession.h"

namespace pellorin {
namespace {

// What a child finds: 1 it took the lock, 2 another run holds it (and OtherRunHoldsRunLock
// says so), anything else a contradiction.
void ProbeRunLock(const std::vector<std::string>&) {
  RunLock::Outcome outcome = RunLock::Outcome::Unavailable;
  const std::unique_ptr<RunLock> lock = RunLock::Take(outcome);
  const bool other = OtherRunHoldsRunLock();
  if (outcome == RunLock::Outcome::Taken && lock && !other) std::_Exit(1);
  if (outcome == RunLock::Outcome::HeldByOther && !lock && other) std::_Exit(2);
  std::_Exit(3);
}
const test::ChildBodyRegistration kProbe("ProbeRunLock", ProbeRunLock);

int ProbeInAnotherProcess() { return test::ExitCodeOfArmedChild(WriteFault{}, "ProbeRunLock", {}); }

TEST(RunLock, HasOneHolderAtATimeAndIsFreeOnceItGoes) {
  test::RunLockSession session;
  RunLock::Outcome outcome = RunLock::Outcome::Unavailable;
  std::unique_ptr<RunLock> lock = RunLock::Take(outcome);
  ASSERT_EQ(outcome, RunLock::Outcome::Taken);
  ASSERT_TRUE(lock);
  // Our own hold is no other run's.
  EXPECT_FALSE(OtherRunHoldsRunLock());
  RunLock::Outcome again = RunLock::Outcome::Taken;
  EXPECT_FALSE(RunLock::Take(again));
  EXPECT_EQ(again, RunLock::Outcome::HeldByOther);
  EXPECT_EQ(ProbeInAnotherProcess(), 2);

  lock.reset();
  EXPECT_FALSE(OtherRunHoldsRunLock());
  EXPECT_EQ(ProbeInAnotherProcess(), 1);
  lock = RunLock::Take(outcome);
  EXPECT_EQ(outcome, RunLock::Outcome::Taken);
}

}  // namespace
}  // namespace pellorin
