// The running program's own file on Windows, from GetModuleFileNameW: the path it was
// started by, which is the one its folder is taken from.
#include "platform/ExecutablePath.h"

#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

std::string WinHost::ExecutablePath() {
  // The buffer grows until the whole path fits: the call cuts a longer one short silently.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8Text(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string StartedProgramPath() { return ExecutablePath(); }

}  // namespace pellorin
