#pragma once
// The system's own text for a Win32 error code, which every message that reports a failure of
// a Windows call ends in.
#include <string>

#include "platform/win32/Windows.h"

namespace pellorin {

// FormatMessageW's text for error, in UTF-8, without the line end and spaces it comes with;
// "System error " and the code when the system has no text for it.
std::string SystemText(DWORD error);

// The C library's words for error: strerror's for the errno that the C runtime makes of the
// code, the words that a failure reads in on Linux too (Host::LookAtPath and its neighbours).
std::string LibraryText(DWORD error);

}  // namespace pellorin
