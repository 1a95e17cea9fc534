#pragma once
// Inside the file access layer on Windows: a FileHandle holds the Win32 HANDLE itself, whose
// INVALID_HANDLE_VALUE is -1 as ours is; 0 is never a handle the system gives.
#include <cstdint>
#include <optional>

#include "platform/win32/Windows.h"
#include "support/FileAccess.h"

namespace pellorin {

inline bool ValidHandle(FileHandle handle) { return handle != 0 && handle != INVALID_HANDLE_VALUE; }
inline HANDLE Host(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
inline FileHandle Adopt(HANDLE file) {
  return file == nullptr || file == win32::kInvalidHandle ? INVALID_HANDLE_VALUE : reinterpret_cast<FileHandle>(file);
}

// The position from the start; nothing when the system cannot tell it. (FILE_CURRENT and
// FILE_BEGIN here are ours, support/FileAccess.h, which are the system's values.)
inline std::optional<std::int64_t> CurrentPosition(HANDLE file) {
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) return std::nullopt;
  return position.QuadPart;
}

inline bool MovePosition(HANDLE file, std::int64_t position) {
  LARGE_INTEGER target{};
  target.QuadPart = position;
  return ::SetFilePointerEx(file, target, nullptr, FILE_BEGIN) != 0;
}

}  // namespace pellorin
