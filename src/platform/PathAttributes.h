#pragma once
// The attribute word of one named file or folder, as the Windows call that reads a path's
// attributes gives it: for checks before a run (is this a folder?) and for telling why a copy
// failed.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FindFile.h"

namespace pellorin {

class FolderNameCache;  // platform/Host.h

// Host::PathAttributes of the host in use (see platform/Host.h), through a run's folder names
// when given.
std::optional<std::uint32_t> PathAttributes(const std::string& path, FolderNameCache* names = nullptr);

// Whether there is a folder at path (links followed).
inline bool IsFolderAt(const std::string& path) {
  const std::optional<std::uint32_t> attr = PathAttributes(path);
  return attr && (*attr & faDirectory) != 0;
}

}  // namespace pellorin
