// The run lock on Windows: a named mutex in the session's own namespace (Local\), so that the
// runs of one player exclude each other and those of another session never meet them. The
// mutex's existence is the lock: the first start makes it, a later start finds it there, and
// the system removes it when its last handle goes with the holder.
#include "platform/OneRun.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Windows.h"

namespace pellorin {

struct RunLock::Held {
  UniqueHandle mutex;
};

namespace {

constexpr const wchar_t* kMutexName = L"Local\\Pellorin.OneRun";

// Whether this process holds the lock: the mutex is there for its own handle too.
bool heldHere = false;

}  // namespace

RunLock::RunLock(std::unique_ptr<Held> held) : held_(std::move(held)) { heldHere = true; }

RunLock::~RunLock() { heldHere = false; }

std::unique_ptr<RunLock> RunLock::Take(Outcome& outcome) {
  outcome = Outcome::HeldByOther;
  if (heldHere) return nullptr;
  UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, kMutexName));
  if (!mutex.Valid()) {
    // A mutex of that name that we may not open is another run's.
    outcome = ::GetLastError() == ERROR_ACCESS_DENIED ? Outcome::HeldByOther : Outcome::Unavailable;
    return nullptr;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return nullptr;
  outcome = Outcome::Taken;
  return std::unique_ptr<RunLock>(new RunLock(std::make_unique<Held>(Held{std::move(mutex)})));
}

bool OtherRunHoldsRunLock() {
  if (heldHere) return false;
  const UniqueHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, kMutexName));
  return mutex.Valid() || ::GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace pellorin
