#include "HostFacts.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "SystemReason.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace pellorin::rpq {

// A console counts as a terminal once it takes the escape sequences that redraw the progress
// line; a console that cannot (before Windows 10) gets plain lines, as a file would.
bool StandardErrorIsTerminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(error, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void ReturnLargeBlocksWhenFreed() {}

void PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

std::optional<std::string> ReadWriteRefusal(const std::string& hostPath) {
  // A trial open with the archive library's access and sharing: another program holding the
  // file without sharing it is a refusal too.
  const UniqueHandle file(CreateFileW(WideText(hostPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.Valid()) return SystemReason(GetLastError());
  const DWORD attributes = GetFileAttributesW(WideText(hostPath).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return std::string(kReadOnlyReason);
  return std::nullopt;
}

}  // namespace pellorin::rpq
