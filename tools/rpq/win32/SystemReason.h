#pragma once
// The system's reason for a Win32 error code, as rpq's messages show it.
#include <string>

#include "platform/win32/Windows.h"

namespace pellorin::rpq {

// FormatMessageW's text in UTF-8, without the line end and full stop that it puts after it.
std::string SystemReason(DWORD error);

}  // namespace pellorin::rpq
