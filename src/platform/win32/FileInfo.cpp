// A file's information through GetFileInformationByHandle.
#include "platform/win32/FileInfo.h"

#include "platform/win32/UniqueHandle.h"

namespace pellorin {

std::optional<BY_HANDLE_FILE_INFORMATION> RegularFileInfo(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) return std::nullopt;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return info;
}

std::optional<BY_HANDLE_FILE_INFORMATION> RegularFileInfo(const std::wstring& path) {
  // Attributes only, which no sharing mode guards; backup semantics, so that a folder opens too
  // and is told apart here rather than by an error.
  const UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return std::nullopt;
  return RegularFileInfo(file.Get());
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace pellorin
