#pragma once
// What the system says of a file: its attributes, size and identity, when it is a regular
// file on a disk (no folder, device or pipe).
#include <optional>
#include <string>

#include "platform/win32/Windows.h"

namespace pellorin {

// The information of an open handle; nothing when it is no regular file.
std::optional<BY_HANDLE_FILE_INFORMATION> RegularFileInfo(HANDLE file);

// The same for the file the path leads to (links followed). The file is opened for its
// attributes alone, so that no other opener's sharing mode stands in the way.
std::optional<BY_HANDLE_FILE_INFORMATION> RegularFileInfo(const std::wstring& path);

// True when both describe the same file.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);

}  // namespace pellorin
