#pragma once
// What the system says of a file: its attributes, size and last write time, when it is a
// regular file on a disk (no folder, device or pipe); and, asked apart, its identity. The
// identity carries the volume's serial number, which Wine finds by walking the file's path up
// to its mount point and asking another process: several times the cost of the rest, so only a
// caller that compares files asks for it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Windows.h"

namespace pellorin {

struct FileFacts {
  DWORD attributes;
  FILETIME lastWrite;
  std::uint64_t size;
};

// The facts of an open handle; nothing when it is no regular file.
std::optional<FileFacts> RegularFileInfo(HANDLE file);

// The file the path leads to (links followed), opened for its attributes alone, so that no
// other opener's sharing mode stands in the way; a folder opens too.
UniqueHandle OpenForAttributes(const std::wstring& path);

// The facts of the file the path leads to, so opened.
std::optional<FileFacts> RegularFileInfo(const std::wstring& path);

// True when both handles are open on the same file; false also when either cannot tell.
bool SameFile(HANDLE a, HANDLE b);

}  // namespace pellorin
