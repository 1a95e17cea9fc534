// The drives that Windows lists, in the form the program's Windows paths take.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/Drives.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace pellorin {

std::vector<std::string> LogicalDrives() {
  // At most 26 roots of four characters ("C:\" and its NUL), and the NUL that ends the list.
  wchar_t buffer[26 * 4 + 1] = {};
  const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer)), buffer);
  std::vector<std::string> roots;
  if (length == 0 || length >= std::size(buffer)) return roots;
  for (const wchar_t* root = buffer; *root != L'\0'; root += std::wcslen(root) + 1) {
    wchar_t letter = root[0];
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    if (letter < L'A' || letter > L'Z' || root[1] != L':') continue;
    roots.push_back(std::string(1, static_cast<char>(letter)) + ":\\");
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

}  // namespace pellorin
