#include "HostFacts.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/win32/Windows.h"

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

}  // namespace pellorin::rpq
