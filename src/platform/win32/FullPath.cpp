/*
 * Resolves paths through the system in a growing buffer, and gives event reports the result in
 * UTF-8.
 */
#include "platform/win32/FullPath.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"

namespace pellorin {

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) return full.substr(0, length);
    // A length that did not fit includes the terminator, so the next call has room for it.
    full.resize(length);
  }
}

std::string EventPath(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  return Utf8Text(full.empty() ? path : full);
}

}  // namespace pellorin
