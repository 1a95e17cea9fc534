#pragma once
// The name of the temporary file that a file copy writes beside its destination and renames
// over it: "." + the destination's name + "." + 16 lower-case hexadecimal digits + ".tmp".
// The destination's name is cut (at a character's boundary, keeping at least one character)
// where the whole would pass kMaxTempNameBytes, so that a destination whose name the file
// system takes always gets a temporary name it takes too: 255 bytes on Linux, and as many
// UTF-16 units or more on Windows. One a power cut left behind is recognised by that form
// and removed by the next copy into its folder, and by the next
// archive created or updated there (platform/CopyFile.h). A new archive is written under such
// a name too (archive/NewArchiveFile.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellorin {

inline constexpr std::size_t kMaxTempNameBytes = 255;

std::string CopyTempName(std::string_view destinationName, std::uint64_t suffix);
bool IsCopyTempName(std::string_view name);

// The host paths of the files in the folder (a Windows-style or host path) that bear such a
// name; which of them a copy under way still holds is for the host to tell.
std::vector<std::string> CopyTempsIn(const std::string& folder);

}  // namespace pellorin
