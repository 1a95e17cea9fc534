#pragma once
// Names that Windows reads as something other than a file of that name: for refusing, with a
// reason, a name that would land elsewhere than asked.
#include <optional>
#include <string>
#include <string_view>

namespace pellorin {

// True for a device name that Windows reserves in every folder: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM0 to COM9 and LPT0 to LPT9 (also with a superscript 1, 2 or 3 for the digit),
// in any letter case, alone or before an extension ("nul.txt", "Com1.tar.gz") and with
// spaces before the dot ("CON .txt").
bool IsReservedDeviceName(std::string_view name);

// Why Windows would read the one part of a path name (no separators in it) as something
// else, or nothing when it would not: a ':' (it names an alternate data stream of another
// file, or a drive), a trailing dot or space (dropped, so that the name lands on another),
// a reserved device name. The reason reads after the name: "\"trail.\" " + reason.
std::optional<std::string> WindowsNameProblem(std::string_view name);

}  // namespace pellorin
