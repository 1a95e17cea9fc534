#pragma once
// The program's UTF-8 text as the UTF-16 that every W call of the Windows API takes, and back.
#include <string>
#include <string_view>

namespace pellorin {

// For a call: a path or name in UTF-8, in UTF-16 (platform/Utf16 says what becomes of bytes
// that are no valid UTF-8).
std::wstring WideText(std::string_view text);
// From a call: UTF-16 as the system gave it, in UTF-8.
std::string Utf8Text(std::wstring_view text);

}  // namespace pellorin
