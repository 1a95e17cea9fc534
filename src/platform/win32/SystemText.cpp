/*
 * Fetches the system's message for an error code, trims its tail and returns it as UTF-8.
 */
#include "platform/win32/SystemText.h"

#include <string_view>

#include "platform/win32/WideText.h"

namespace pellorin {

std::optional<std::string> SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return std::nullopt;
  std::wstring_view message(text, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.remove_suffix(1);
  // Made before LocalFree, since message is only a view into the buffer that FormatMessageW
  // allocated.
  std::string reason = Utf8Text(message);
  ::LocalFree(text);
  return reason;
}

}  // namespace pellorin
