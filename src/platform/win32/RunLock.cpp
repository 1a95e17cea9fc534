// The run lock on Windows: a named mutex in the session's own namespace (Local\), so that the
// runs of one player exclude each other and those of another session never meet them. The
// mutex's existence is the lock: the first start makes it, a later start finds it there, and
// the system removes it when its last handle goes with the holder.
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

constexpr const wchar_t* kMutexName = L"Local\\Pellorin.OneRun";

// Whether this process holds the lock: the mutex is there for its own handle too.
bool heldHere = false;

class WinRunLock final : public HeldRunLock {
public:
  explicit WinRunLock(UniqueHandle mutex) : mutex_(std::move(mutex)) { heldHere = true; }
  ~WinRunLock() override { heldHere = false; }

private:
  UniqueHandle mutex_;
};

}  // namespace

std::unique_ptr<HeldRunLock> WinHost::TakeRunLock(RunLockOutcome& outcome) {
  outcome = RunLockOutcome::HeldByOther;
  if (heldHere) return nullptr;
  UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, kMutexName));
  if (!mutex.Valid()) {
    // A mutex of that name that we may not open is another run's.
    outcome = ::GetLastError() == ERROR_ACCESS_DENIED ? RunLockOutcome::HeldByOther : RunLockOutcome::Unavailable;
    return nullptr;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return nullptr;
  outcome = RunLockOutcome::Taken;
  return std::make_unique<WinRunLock>(std::move(mutex));
}

bool WinHost::OtherRunHoldsRunLock() {
  if (heldHere) return false;
  const UniqueHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, kMutexName));
  return mutex.Valid() || ::GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace pellorin
