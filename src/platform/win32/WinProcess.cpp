// The Windows host's process, one division of the back end:
//  - its standard streams (Host::StandardErrorIsTerminal, Host::PrepareStandardStreams);
//  - its heap's treatment of large blocks (Host::ReturnLargeBlocksWhenFreed);
//  - Ctrl-C and Ctrl-Break in a console (Host::EndAtInterrupt, Host::NoteInterrupts,
//    Host::InterruptNoted).
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

// --- Standard streams and heap -------------------------------------------------------------------

// A console counts as a terminal once it takes the escape sequences that redraw the progress
// line; a console that cannot (before Windows 10) gets plain lines, as a file would.
bool WinHost::StandardErrorIsTerminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(error, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void WinHost::ReturnLargeBlocksWhenFreed() {}

void WinHost::PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

// --- Ctrl-C --------------------------------------------------------------------------------------
namespace {

std::atomic<bool> interrupted = false;
// What EndNow says and ends with, set before it is installed.
std::string_view endSaid;
UINT endExitCode = 0;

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
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), endSaid.data(), static_cast<DWORD>(endSaid.size()), &written, nullptr);
  ExitProcess(endExitCode);
  return TRUE;
}

class WinInterruptNoting final : public InterruptNoting {
public:
  WinInterruptNoting() {
    interrupted = false;
    // Called before the handler added earlier, which it keeps from being called.
    SetConsoleCtrlHandler(NoteInterrupt, TRUE);
  }
  ~WinInterruptNoting() override { SetConsoleCtrlHandler(NoteInterrupt, FALSE); }
};

}  // namespace

void WinHost::EndAtInterrupt(std::string_view said, int exitCode) {
  endSaid = said;
  endExitCode = static_cast<UINT>(exitCode);
  SetConsoleCtrlHandler(EndNow, TRUE);
}

std::unique_ptr<InterruptNoting> WinHost::NoteInterrupts() { return std::make_unique<WinInterruptNoting>(); }

bool WinHost::InterruptNoted() { return interrupted; }

}  // namespace pellorin
