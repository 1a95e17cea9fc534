// Whether another open refuses a writer on Windows: an open for writing that shares
// everything fails with a sharing violation exactly then. Nothing is written.
#include "platform/FileInUse.h"

#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

bool WinHost::FileInUse(const std::string& path) {
  const HANDLE file =
      ::CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, win32::kNormalAttributes, nullptr);
  if (file != win32::kInvalidHandle) {
    ::CloseHandle(file);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace pellorin
