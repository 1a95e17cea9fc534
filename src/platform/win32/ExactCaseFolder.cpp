#include "platform/win32/ExactCaseFolder.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

// Wine's own call that gives the host path of a Windows path, in the host's bytes (UTF-8),
// allocated from the process heap; absent from Windows.
using UnixFileNameCall = char*(__cdecl*)(const wchar_t*);

UnixFileNameCall WineUnixFileName() {
  static const UnixFileNameCall call = [] {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel == nullptr ? nullptr : ::GetProcAddress(kernel, "wine_get_unix_file_name");
    return reinterpret_cast<UnixFileNameCall>(reinterpret_cast<void (*)()>(found));
  }();
  return call;
}

}  // namespace

std::wstring ExactCaseFolder(const std::string& folder) {
  const UnixFileNameCall unixFileName = WineUnixFileName();
  if (unixFileName == nullptr) return {};
  char* const host = unixFileName(WideText(folder.empty() ? "." : folder).c_str());
  if (host == nullptr) return {};
  const std::string hostPath(host);
  ::HeapFree(::GetProcessHeap(), 0, host);
  // A host name with a backslash, or bytes that are no UTF-8, has no spelling in that form.
  if (hostPath.empty() || hostPath.front() != '/' || hostPath.find('\\') != std::string::npos) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, hostPath.data(),
                                           static_cast<int>(hostPath.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, hostPath.data(), static_cast<int>(hostPath.size()), wide.data(),
                        length);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.back() != L'\\') wide += L'\\';
  return L"\\\\?\\unix" + wide;
}

}  // namespace pellorin
