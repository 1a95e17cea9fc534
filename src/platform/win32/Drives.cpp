// The machine's drives on Windows: the roots GetLogicalDriveStringsW lists, as "C:\".
#include "platform/Drives.h"

#include <algorithm>

#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

std::vector<std::string> WinHost::LogicalDrives() {
  std::wstring list(256, L'\0');
  DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(list.size()), list.data());
  if (length > list.size()) {
    list.resize(length);
    length = ::GetLogicalDriveStringsW(static_cast<DWORD>(list.size()), list.data());
  }
  std::vector<std::string> drives;
  if (length == 0 || length > list.size()) return drives;
  // The list holds "C:\", "D:\" ... each ended by a NUL.
  for (std::size_t start = 0; start < length;) {
    const std::size_t end = list.find(L'\0', start);
    std::string root = Utf8Text(std::wstring_view(list).substr(start, end - start));
    if (root.size() == 3 && root[1] == ':' && root[2] == '\\') {
      if (root[0] >= 'a' && root[0] <= 'z') root[0] = static_cast<char>(root[0] - 'a' + 'A');
      drives.push_back(std::move(root));
    }
    start = end + 1;
  }
  std::sort(drives.begin(), drives.end());
  return drives;
}

}  // namespace pellorin
