#include "Interrupt.h"

#include <atomic>

#include "platform/win32/Windows.h"

namespace pellorin::rpq {

namespace {

std::atomic<bool> interrupted = false;

// The system calls this on a thread of its own. Ctrl-C and Ctrl-Break are only noted; a
// console that closes or a session that ends goes on to the default handler.
BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted = true;
  return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
  interrupted = false;
  SetConsoleCtrlHandler(NoteInterrupt, TRUE);
}

InterruptCatcher::~InterruptCatcher() { SetConsoleCtrlHandler(NoteInterrupt, FALSE); }

bool InterruptCatcher::Interrupted() const { return interrupted; }

}  // namespace pellorin::rpq
