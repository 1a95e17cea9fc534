#pragma once
// The attribute word of one named file or folder, as the Windows call that reads a path's
// attributes gives it: for checks before a run (is this a folder?) and for telling why a copy
// failed.
#include <cstdint>
#include <optional>
#include <string>

namespace pellorin {

// The Win32 attribute word (faDirectory, faReadOnly, faHidden ..., made as platform/FindFile.h
// says) of the file or folder at path, a Windows-style or host path (platform/WinPath), links
// followed; nothing when there is nothing at path.
std::optional<std::uint32_t> PathAttributes(const std::string& path);

}  // namespace pellorin
