#pragma once
// How rpq shows names and paths in its messages, listings and progress lines. A member name
// (code page bytes) or a file name from a kit may hold control bytes, which a terminal would
// act on rather than show: each is written as \xHH (lower-case hex), as are the UTF-8 forms
// of U+0080 to U+009F, which some terminals also take for controls. --json gives the exact
// name. A path is shown with one separator throughout: on Windows every "/" becomes "\", and
// on both hosts a run of separators inside a path (not at its start, where "\\server" needs
// two) becomes one, so that "Z:\tmp/game\" and "sollowen" read "Z:\tmp\game\sollowen".
#include <string>
#include <string_view>

namespace pellorin::rpq {

// The text with its control bytes escaped; with keepLineEnds, "\n" stays a line end (a
// message box's text on several lines).
std::string EscapedText(std::string_view text, bool keepLineEnds = false);

// The path with the host's separator throughout and no doubled separator, its bytes
// otherwise as they are: for paths that rpq hands to the run, and for --json.
std::string OneSeparator(std::string_view path);

// The path as a message shows it: OneSeparator, then EscapedText.
std::string ShownPath(std::string_view path);

}  // namespace pellorin::rpq
