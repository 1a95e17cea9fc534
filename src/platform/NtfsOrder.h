#pragma once
// The order in which a Windows volume lists a folder: names compared as UTF-16 units, each
// unit upper-cased by the Unicode simple uppercase mapping (as the volume's upper-case table
// does; a unit of a surrogate pair stays as it is), then ordinally.
#include <string>
#include <string_view>

namespace pellorin {

// The unit upper-cased by the simple mapping of the Basic Multilingual Plane; itself when it
// has none.
char16_t UpperUnit(char16_t unit);

// The key whose ordinal order is that order: the UTF-8 name (platform/Utf16 says what
// becomes of other bytes) as upper-cased UTF-16 units.
std::u16string NtfsSortKey(std::string_view name);

}  // namespace pellorin
