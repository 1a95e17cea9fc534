// The file access layer on Windows: CreateFileW with the mode's access and the system's own
// sharing modes, and one ReadFile, WriteFile or SetFilePointerEx per call.
#include "support/FileAccess.h"

#include <iterator>
#include <optional>

#include "platform/FileEvents.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/FullPath.h"
#include "platform/win32/ShareMode.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Windows.h"
#include "support/win32/HostHandle.h"

namespace pellorin {

FileHandle FileOpenRW(const char* path, std::uint32_t mode, std::uint32_t flagsAndAttributes) {
  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  const std::uint32_t access = mode & 3u;
  const std::optional<DWORD> share = ShareModeFor(mode);
  if (path == nullptr || access >= std::size(kAccess) || !share) return INVALID_HANDLE_VALUE;
  // Removal is always shared: the layer's users remove a file they still hold (a journal) and
  // rely on that as on Linux, where no lock stands in the way of unlink.
  const std::wstring wide = WideText(path);
  const HANDLE file = ::CreateFileW(wide.c_str(), kAccess[access], *share | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    flagsAndAttributes, nullptr);
  if (file == win32::kInvalidHandle) return INVALID_HANDLE_VALUE;
  const std::optional<FileFacts> info = RegularFileInfo(file);
  // Write access to a read-only file is refused here too: a system that keeps the attribute
  // as permission bits (Wine) lets an administrator through, as the bits do not stop root.
  const bool readOnly = info && access != 0 && (info->attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (!info || readOnly) {
    ::CloseHandle(file);
    if (readOnly) ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const FileHandle handle = Adopt(file);
  if (FileEvents* events = ArmedFileEvents(); events != nullptr && access != 0)
    events->Opened(handle, EventPath(wide), (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) != 0);
  return handle;
}

std::uint32_t FileReadCount(FileHandle handle, void* destination, std::uint32_t count) {
  if (!ValidHandle(handle) || destination == nullptr) return 0;
  if (FileEvents* events = ArmedFileEvents()) [[unlikely]]
    events->BeforeRead(handle, count);
  DWORD got = 0;
  return ::ReadFile(Host(handle), destination, count, &got, nullptr) ? got : 0;
}

std::uint32_t FileWriteCount(FileHandle handle, const void* source, std::uint32_t count) {
  if (!ValidHandle(handle) || source == nullptr) return 0;
  const std::optional<std::int64_t> position = CurrentPosition(Host(handle));
  if (!position || *position > kMaxFilePosition) return 0;
  const std::uint32_t room = kMaxFilePosition - static_cast<std::uint32_t>(*position);
  if (count > room) count = room;
  if (count == 0) return 0;
  FileEvents* events = ArmedFileEvents();
  const auto at = static_cast<std::uint64_t>(*position);
  if (events != nullptr) [[unlikely]] {
    count = events->BeforeWrite(handle, at, count);
    if (count == 0) return 0;
  }
  DWORD put = 0;
  if (!::WriteFile(Host(handle), source, count, &put, nullptr)) put = 0;
  if (events != nullptr) events->AfterWrite(handle, at, {static_cast<const std::uint8_t*>(source), put});
  return put;
}

std::uint32_t FileSeekTo(FileHandle handle, std::int32_t distance, std::uint32_t origin) {
  if (!ValidHandle(handle)) return INVALID_SET_FILE_POINTER;
  std::optional<std::int64_t> base;
  switch (origin) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = CurrentPosition(Host(handle));
      break;
    case FILE_END: {
      LARGE_INTEGER size{};
      if (::GetFileSizeEx(Host(handle), &size)) base = size.QuadPart;
      break;
    }
    default:
      return INVALID_SET_FILE_POINTER;
  }
  if (!base) return INVALID_SET_FILE_POINTER;
  const std::int64_t target = *base + distance;
  if (target < 0 || target > kMaxFilePosition || !MovePosition(Host(handle), target)) return INVALID_SET_FILE_POINTER;
  return static_cast<std::uint32_t>(target);
}

std::uint32_t FileTell(FileHandle handle) { return FileSeekTo(handle, 0, FILE_CURRENT); }

std::uint32_t FileLength(FileHandle handle) {
  // The size is asked for, so the position is never moved.
  LARGE_INTEGER size{};
  if (!ValidHandle(handle) || !::GetFileSizeEx(Host(handle), &size) || size.QuadPart > kMaxFilePosition)
    return INVALID_SET_FILE_POINTER;
  return static_cast<std::uint32_t>(size.QuadPart);
}

int FileCloseHandle(FileHandle handle) {
  if (!ValidHandle(handle)) return 0;
  if (FileEvents* events = ArmedFileEvents()) events->Closed(handle);
  return ::CloseHandle(Host(handle)) ? 1 : 0;
}

}  // namespace pellorin
