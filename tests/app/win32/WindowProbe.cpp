// What Windows reports of the programs under test, for the end-to-end runs under Wine:
//   WindowProbe clipboard      the text on the clipboard (what Ctrl+C in a box put there)
//   WindowProbe foreground     the caption of the window in front
//   WindowProbe version FILE   the product name, file version and description of FILE
// Each prints UTF-8 and ends with 0; 1 when there is nothing to tell, 2 for a wrong call.
#include <string>
#include <vector>

#include "platform/win32/Windows.h"
#include <shellapi.h>

namespace {

void Print(const std::wstring& text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int Clipboard() {
  // Another program may have the clipboard open for a moment.
  for (int attempt = 0; attempt < 50 && ::OpenClipboard(nullptr) == 0; ++attempt) ::Sleep(20);
  const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  const auto* text = data != nullptr ? static_cast<const wchar_t*>(::GlobalLock(data)) : nullptr;
  const std::wstring copied = text != nullptr ? text : L"";
  if (text != nullptr) ::GlobalUnlock(data);
  ::CloseClipboard();
  Print(copied);
  return copied.empty() ? 1 : 0;
}

int Foreground() {
  const HWND window = ::GetForegroundWindow();
  if (window == nullptr) return 1;
  std::wstring caption(512, L'\0');
  caption.resize(static_cast<std::size_t>(::GetWindowTextW(window, caption.data(), static_cast<int>(caption.size()))));
  Print(caption);
  return 0;
}

int Version(const wchar_t* file) {
  DWORD unused = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file, &unused);
  if (size == 0) return 1;
  std::vector<unsigned char> info(size);
  if (::GetFileVersionInfoW(file, 0, size, info.data()) == 0) return 1;
  struct Translation {
    WORD language, codePage;
  };
  Translation* translation = nullptr;
  UINT length = 0;
  if (::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) == 0 ||
      length < sizeof(Translation))
    return 1;
  wchar_t block[32];
  ::wsprintfW(block, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);
  for (const wchar_t* name : {L"ProductName", L"FileVersion", L"FileDescription"}) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring path = std::wstring(block) + name;
    const bool found = ::VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &chars) != 0;
    Print(std::wstring(name) + L"=" + (found && value != nullptr ? std::wstring(value) : L"") + L"\n");
  }
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr) return 2;
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"clipboard" && argc == 2) return Clipboard();
  if (command == L"foreground" && argc == 2) return Foreground();
  if (command == L"version" && argc == 3) return Version(argv[2]);
  return 2;
}
