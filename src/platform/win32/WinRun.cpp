// The Windows host's one run at a time, one division of the back end:
//  - the run lock (Host::TakeRunLock, Host::OtherRunHoldsRunLock);
//  - bringing the run that holds it to the front (Host::BringOtherRunToFront,
//    Host::RunFrontRequestPath).
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

// --- Run lock ------------------------------------------------------------------------------------
// The run lock on Windows: a named mutex in the session's own namespace (Local\), so that the
// runs of one player exclude each other and those of another session never meet them. The
// mutex's existence is the lock: the first start makes it, a later start finds it there, and
// the system removes it when its last handle goes with the holder.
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

// --- Bringing a run to the front -----------------------------------------------------------------
// Bringing the run that holds the lock to the front, on Windows: its window is found by its
// caption and brought forward from here. The system lets the program in front do that, and a
// start that the player has just made is in front.
std::string WinHost::RunFrontRequestPath() { return {}; }

void WinHost::BringOtherRunToFront(const std::string& caption) {
  const HWND window = ::FindWindowW(nullptr, WideText(caption).c_str());
  if (window == nullptr) return;
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == ::GetCurrentProcessId()) return;
  if (::IsIconic(window) != 0) ::ShowWindow(window, SW_RESTORE);
  // The box or chooser that the window has open, when it has one, comes forward with it.
  ::SetForegroundWindow(::GetLastActivePopup(window));
}

}  // namespace pellorin
