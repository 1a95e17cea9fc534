#pragma once
// The system's own text for a Win32 error code, which every message that reports a failure of
// a Windows call ends in.
#include <optional>
#include <string>

#include "platform/win32/Windows.h"

namespace pellorin {

// FormatMessageW's text for error, in UTF-8, without the line end and spaces it comes with;
// nothing when the system has no text for it.
std::optional<std::string> SystemText(DWORD error);

}  // namespace pellorin
