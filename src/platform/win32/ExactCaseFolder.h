#pragma once
// Under Wine, making or renaming to a name that is not there reads its whole folder, to rule
// out a twin in another letter case: a copy of thousands of new files into one folder then
// takes time that grows with the square of their count. Wine also takes paths in its own form
// for host paths ("\\?\unix\..."), and looks those up in their exact letter case, with no read
// of the folder. That form is for names this program knows to be new in every letter case.
#include <string>

namespace pellorin {

// The folder (a Windows-style path ending in a separator) in that form, ending in a separator,
// when the program runs under Wine and the folder has such a path; empty otherwise (Windows
// itself looks a missing name up without reading its folder).
std::wstring ExactCaseFolder(const std::string& folder);

}  // namespace pellorin
