#pragma once
// Conversions between the program's text (UTF-8 on Linux) and the UTF-16 that Windows keeps
// in the registry. Bytes that are no valid UTF-8 and unpaired surrogates become U+FFFD.
#include <string>
#include <string_view>

namespace pellorin {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace pellorin
