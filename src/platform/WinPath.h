#pragma once
// Windows-style paths on the host. The program builds paths by plain concatenation, the
// Windows way ("C:\Games\" + "sollowen\data\items.rpq"); they are mapped to host paths only
// when a file is touched. On Windows a path is the host path as it stands. On Linux:
//  - "\" and "/" both separate, and empty parts (doubled separators) are ignored;
//  - a leading drive letter ("C:") maps to that drive's folder in the Wine prefix, through
//    the prefix's dosdevices/<letter>: link;
//  - a path without a drive letter is a host path as it stands;
//  - a part that does not exist in the exact letter case is matched without regard to ASCII
//    letter case, as the game's own file system would; a folder holding two such matches is
//    not guessed, and the part is kept as written.
#include <string>
#include <string_view>

namespace pellorin {

// The host's path separator: the one that a folder text with no separator of its own takes
// (SeparatorOf), "\" on Windows and "/" on Linux.
extern const char kPathSeparator;

// Host::ToHostPath of the host in use (see platform/Host.h).
std::string ToHostPath(std::string_view path);

// True when the text ends in "\" or "/".
bool EndsInSeparator(std::string_view path);

// The separator that paths built on this text take, so that a Windows-style text stays
// Windows-style and a host path stays a host path: the text's last "\" or "/"; for a text
// with neither, "\" after a drive letter ("D:") and kPathSeparator otherwise.
char SeparatorOf(std::string_view text);

// The folder text with its separator (SeparatorOf) appended when it does not end in "\" or
// "/", so that names joined to it land inside the folder. An empty text stays empty: it
// stands for no folder, and a lone separator would name the root.
std::string WithTrailingSeparator(std::string_view folder);

// The folder (WithTrailingSeparator) followed by a relative path whose separators all take
// the folder's: "C:\Games\" and "sollowen/data" give "C:\Games\sollowen\data".
std::string JoinPath(std::string_view folder, std::string_view relative);

// The installation folder text that a chosen folder gives: the folder with its separator
// appended unless it already ends in "\" or "/" ("C:\" stays "C:\"); an empty text gives
// the lone kPathSeparator.
std::string ChosenFolderText(std::string_view folder);

// The folder part of a path up to and including its last separator ("" when it has none).
std::string ExtractFilePath(std::string_view path);

// The name after the last separator.
std::string ExtractFileName(std::string_view path);

}  // namespace pellorin
