// UTF-8 to the system's UTF-16 and back, over platform/Utf16: wchar_t is 16 bits on Windows.
#include "platform/win32/WideText.h"

#include "platform/Utf16.h"

namespace pellorin {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring WideText(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8Text(std::wstring_view text) { return Utf16ToUtf8(std::u16string(text.begin(), text.end())); }

}  // namespace pellorin
