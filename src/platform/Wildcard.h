#pragma once
// Windows wildcard patterns for directory search: "*" matches any run of bytes (none
// included), "?" any one byte, and every other byte itself without regard to ASCII letter
// case. "*.*" matches every name, with or without a dot, as it does on Windows.
#include <string_view>

namespace pellorin {

bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace pellorin
