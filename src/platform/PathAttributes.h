#pragma once
// The attribute word of one named file or folder, as the Windows call that reads a path's
// attributes gives it: for checks before a run (is this a folder?) and for telling why a copy
// failed.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FindFile.h"

namespace pellorin {

// The Win32 attribute word (faDirectory, faReadOnly, faHidden ..., made as platform/FindFile.h
// says) of the file or folder at path, a Windows-style or host path (platform/WinPath), links
// followed; nothing when there is nothing at path.
std::optional<std::uint32_t> PathAttributes(const std::string& path);

// Whether there is a folder at path (links followed).
inline bool IsFolderAt(const std::string& path) {
  const std::optional<std::uint32_t> attr = PathAttributes(path);
  return attr && (*attr & faDirectory) != 0;
}

}  // namespace pellorin
