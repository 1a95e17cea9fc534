/*
 * Looks up the text of a Win32 error code and trims its end, or gives the bare number, as in
 * "error 5".
 */
#include "SystemReason.h"

#include "platform/win32/SystemText.h"

namespace pellorin::rpq {

std::string SystemReason(DWORD error) {
  std::optional<std::string> reason = SystemText(error);
  if (!reason) return "error " + std::to_string(error);
  while (!reason->empty() &&
         (reason->back() == '.' || reason->back() == ' ' || reason->back() == '\r' || reason->back() == '\n'))
    reason->pop_back();
  return *reason;
}

}  // namespace pellorin::rpq
