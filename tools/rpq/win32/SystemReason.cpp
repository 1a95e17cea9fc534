#include "SystemReason.h"

#include "platform/win32/WinHost.h"

namespace pellorin::rpq {

std::string SystemReason(DWORD error) { return WindowsFailure({}, error).reason; }

}  // namespace pellorin::rpq
