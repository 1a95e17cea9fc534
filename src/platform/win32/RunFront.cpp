// Bringing the run that holds the lock to the front, on Windows: its window is found by its
// caption and brought forward from here. The system lets the program in front do that, and a
// start that the player has just made is in front.
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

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
