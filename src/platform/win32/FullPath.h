#pragma once
// The full path the system makes of a path (GetFullPathNameW: one separator, no "." or ".."
// parts, the current folder and drive put in).
#include <string>

namespace pellorin {

// Empty when the system cannot make one.
std::wstring FullPath(const std::wstring& path);

// The path a Windows back end gives the hooks of platform/FileEvents.h: the full path (the
// path as it stands when none can be made), so that a file has one spelling in the reports
// whichever way its caller joined it.
std::string EventPath(const std::wstring& path);

}  // namespace pellorin
