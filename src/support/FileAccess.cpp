// The file access layer over the host in use: a handle is the address of the HostFile it
// owns, which FileCloseHandle destroys.
#include "support/FileAccess.h"

#include "platform/Host.h"
#include "support/FileHandles.h"

namespace pellorin {

FileHandle AdoptHostFile(std::unique_ptr<HostFile> file) {
  return file ? reinterpret_cast<FileHandle>(file.release()) : INVALID_HANDLE_VALUE;
}

HostFile* HostFileOf(FileHandle handle) {
  if (handle == 0 || handle == INVALID_HANDLE_VALUE) return nullptr;
  return reinterpret_cast<HostFile*>(handle);
}

FileHandle FileOpenRW(const char* path, std::uint32_t mode, std::uint32_t flagsAndAttributes) {
  if (path == nullptr) return INVALID_HANDLE_VALUE;
  return AdoptHostFile(UsedHost().OpenFile(path, mode, flagsAndAttributes));
}

std::optional<HostFailure> FileOpenFailure() { return UsedHost().LastFailure(); }

std::uint32_t FileReadCount(FileHandle handle, void* destination, std::uint32_t count) {
  HostFile* file = HostFileOf(handle);
  if (file == nullptr || destination == nullptr) return 0;
  return file->Read(destination, count);
}

std::uint32_t FileWriteCount(FileHandle handle, const void* source, std::uint32_t count) {
  HostFile* file = HostFileOf(handle);
  if (file == nullptr || source == nullptr) return 0;
  const std::optional<std::uint64_t> position = file->Position();
  if (!position || *position > kMaxFilePosition) return 0;
  const std::uint32_t room = kMaxFilePosition - static_cast<std::uint32_t>(*position);
  if (count > room) count = room;
  if (count == 0) return 0;
  return file->Write(source, count);
}

std::uint32_t FileSeekTo(FileHandle handle, std::int32_t distance, std::uint32_t origin) {
  HostFile* file = HostFileOf(handle);
  if (file == nullptr) return INVALID_SET_FILE_POINTER;
  std::optional<std::uint64_t> base;
  switch (origin) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = file->Position();
      break;
    case FILE_END:
      base = file->Length();
      break;
    default:
      return INVALID_SET_FILE_POINTER;
  }
  if (!base || *base > static_cast<std::uint64_t>(INT64_MAX)) return INVALID_SET_FILE_POINTER;
  const std::int64_t target = static_cast<std::int64_t>(*base) + distance;
  if (target < 0 || target > kMaxFilePosition || !file->MoveTo(static_cast<std::uint64_t>(target)))
    return INVALID_SET_FILE_POINTER;
  return static_cast<std::uint32_t>(target);
}

std::uint32_t FileTell(FileHandle handle) { return FileSeekTo(handle, 0, FILE_CURRENT); }

std::uint32_t FileLength(FileHandle handle) {
  HostFile* file = HostFileOf(handle);
  if (file == nullptr) return INVALID_SET_FILE_POINTER;
  const std::optional<std::uint64_t> length = file->Length();
  return length && *length <= kMaxFilePosition ? static_cast<std::uint32_t>(*length) : INVALID_SET_FILE_POINTER;
}

int FileCloseHandle(FileHandle handle) {
  const std::unique_ptr<HostFile> file(HostFileOf(handle));
  return file && file->Close() ? 1 : 0;
}

}  // namespace pellorin
