// The Windows host's paths, one division of the back end:
//  - the program's UTF-8 as the system's UTF-16 and back (WideText.h);
//  - host paths, which are the Windows-style texts themselves (Host::ToHostPath), the full path
//    the system makes of one (FullPath.h) and, under Wine, a folder's path in Wine's own form for
//    host paths (ExactCaseFolder.h);
//  - the machine's drives (Host::LogicalDrives);
//  - a path with its links resolved (Host::RealPath, GetFinalPathNameByHandleW);
//  - the program's own file (Host::ExecutablePath, StartedProgramPath, IsOwnProgramFile).
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Drives.h"
#include "platform/ExecutablePath.h"
#include "platform/OwnProgramFile.h"
#include "platform/Utf16.h"
#include "platform/WinPath.h"
#include "platform/win32/ExactCaseFolder.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/FullPath.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

// --- Wide text -----------------------------------------------------------------------------------
// UTF-8 to the system's UTF-16 and back, over platform/Utf16: wchar_t is 16 bits on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring WideText(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8Text(std::wstring_view text) { return Utf16ToUtf8(std::u16string(text.begin(), text.end())); }

// --- Host paths ----------------------------------------------------------------------------------
// Paths on Windows: the program's Windows-style texts are the host's paths as they stand.
const char kPathSeparator = '\\';

std::string WinHost::ToHostPath(std::string_view path) { return std::string(path); }

// --- Full paths ----------------------------------------------------------------------------------
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) return full.substr(0, length);
    full.resize(length);
  }
}

std::string EventPath(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  return Utf8Text(full.empty() ? path : full);
}

// --- Folders in Wine's form for host paths -------------------------------------------------------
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

// --- Drives --------------------------------------------------------------------------------------
// The machine's drives on Windows: the roots GetLogicalDriveStringsW lists, as "C:\".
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

// --- Links resolved ------------------------------------------------------------------------------
std::optional<std::string> WinHost::RealPath(const std::string& hostPath) {
  const UniqueHandle file = OpenForAttributes(WideText(hostPath));
  if (!file.Valid()) return std::nullopt;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(file.Get(), path.data(), static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    const bool whole = length < path.size();
    path.resize(length);  // too small: the room it needs, its closing null included
    if (whole) break;
  }
  // Without the "\\?\" or "\\?\UNC\" that the system puts before it, as the program's paths read.
  constexpr std::wstring_view kLong = L"\\\\?\\", kNetwork = L"\\\\?\\UNC\\";
  if (path.starts_with(kNetwork)) return Utf8Text(L"\\\\" + path.substr(kNetwork.size()));
  if (path.starts_with(kLong)) return Utf8Text(std::wstring_view(path).substr(kLong.size()));
  return Utf8Text(path);
}

// --- The program's own file ----------------------------------------------------------------------
// The running program's own file on Windows, from GetModuleFileNameW: the path it was
// started by, which is the one its folder is taken from.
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

// --- The program's own file names ----------------------------------------------------------------
bool IsOwnProgramFile(std::string_view name) { return name == "Pellorin.exe"; }

}  // namespace pellorin
