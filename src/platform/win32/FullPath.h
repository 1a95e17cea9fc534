#pragma once
// The full path the system makes of a path (GetFullPathNameW: one separator, no "." or ".."
// parts, the current folder and drive put in).
#include <string>

namespace pellorin {

// Empty when the system cannot make one.
std::wstring FullPath(const std::wstring& path);

// A file's one spelling (HostFile::Path): the full path (the path as it stands when none can
// be made), so that a file has one spelling whichever way its caller joined it.
std::string EventPath(const std::wstring& path);

}  // namespace pellorin
