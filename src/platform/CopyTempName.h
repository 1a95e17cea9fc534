#pragma once
// The name of the temporary file that a file copy writes beside its destination and renames
// over it: "." + the destination's name + "." + 16 lower-case hexadecimal digits + ".tmp".
// A new archive is written under such a name too (archive/NewArchiveFile.h). One a power cut
// or a killed run left behind is recognised by that form and removed by the next copy into its
// folder, and by the next archive created or updated there (platform/CopyFile.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellorin {

std::string CopyTempName(std::string_view destinationName, std::uint64_t suffix);
bool IsCopyTempName(std::string_view name);

// The host paths of the files in the folder (a Windows-style or host path) that bear such a
// name; which of them a copy under way still holds is for the host to tell.
std::vector<std::string> CopyTempsIn(const std::string& folder);

}  // namespace pellorin
