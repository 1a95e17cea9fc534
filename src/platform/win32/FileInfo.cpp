// A file's facts through GetFileInformationByHandleEx, its identity through
// GetFileInformationByHandle.
#include "platform/win32/FileInfo.h"

#include "platform/win32/UniqueHandle.h"

namespace pellorin {

std::optional<FileFacts> RegularFileInfo(HANDLE file) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
    return std::nullopt;
  if (standard.Directory || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  const auto lastWrite = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
  return FileFacts{basic.FileAttributes,
                   {static_cast<DWORD>(lastWrite & 0xFFFFFFFFu), static_cast<DWORD>(lastWrite >> 32)},
                   static_cast<std::uint64_t>(standard.EndOfFile.QuadPart)};
}

UniqueHandle OpenForAttributes(const std::wstring& path) {
  // Attributes only, which no sharing mode guards; backup semantics, so that a folder opens too
  // and is told apart by its facts rather than by an error.
  return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FileFacts> RegularFileInfo(const std::wstring& path) {
  const UniqueHandle file = OpenForAttributes(path);
  if (!file.Valid()) return std::nullopt;
  return RegularFileInfo(file.Get());
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!::GetFileInformationByHandle(a, &first) || !::GetFileInformationByHandle(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace pellorin
