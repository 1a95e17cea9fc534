#include "Interrupt.h"

#include <atomic>

#include "Errors.h"
#include "platform/win32/Windows.h"

namespace pellorin::rpq {

namespace {

std::atomic<bool> interrupted = false;

bool IsInterrupt(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// The system calls these on a thread of its own. Only Ctrl-C and Ctrl-Break are taken; a
// console that closes or a session that ends goes on to the default handler.
BOOL WINAPI NoteInterrupt(DWORD event) {
  if (!IsInterrupt(event)) return FALSE;
  interrupted = true;
  return TRUE;
}

BOOL WINAPI EndNow(DWORD event) {
  if (!IsInterrupt(event)) return FALSE;
  constexpr char kSaid[] = "rpq: interrupted\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kSaid, sizeof kSaid - 1, &written, nullptr);
  ExitProcess(kExitInterrupted);
  return TRUE;
}

}  // namespace

void EndAtInterrupt() { SetConsoleCtrlHandler(EndNow, TRUE); }

InterruptCatcher::InterruptCatcher() {
  interrupted = false;
  // Called before the handler added earlier, which it keeps from being called.
  SetConsoleCtrlHandler(NoteInterrupt, TRUE);
}

InterruptCatcher::~InterruptCatcher() { SetConsoleCtrlHandler(NoteInterrupt, FALSE); }

bool InterruptCatcher::Noted() { return interrupted; }

}  // namespace pellorin::rpq
