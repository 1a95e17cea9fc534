// The Windows host's folders, one division of the back end:
//  - folder reading for directory search (Host::ReadFolderEntries, Host::FileExists);
//  - the attribute word of a path (Host::PathAttributes);
//  - what lies at a path, a folder's names and folders made with their parents
//    (Host::LookAtPath, Host::ReadFolderNames, Host::MakeFolders): GetFileAttributesExW,
//    FindFirstFileExW and CreateDirectoryW, with the C library's words for a failure;
//  - whether a folder takes new files (Host::FolderWritable) and the free room on its disk
//    (Host::FreeDiskSpace);
//  - output folders, written below without following links (Host::OpenOutputFolder,
//    Host::OutputNameProblem).
// Syncing a folder is the host's own call, in WinHost.cpp.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/DiskSpace.h"
#include "platform/FindFile.h"
#include "platform/FolderAndParents.h"
#include "platform/FolderEntries.h"
#include "platform/FolderWritable.h"
#include "platform/PathAttributes.h"
#include "platform/PathLook.h"
#include "platform/Wildcard.h"
#include "platform/WindowsName.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/FolderNames.h"
#include "platform/win32/SystemText.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

// --- Folder reading ------------------------------------------------------------------------------
// Directory search's folder reading on Windows: FindFirstFileExW over every name, matched here
// against the long names only (the system would also match 8.3 short names), with the
// attribute word the system keeps for each entry.
namespace {

class FindCloser {
public:
  explicit FindCloser(HANDLE find) : find_(find) {}
  ~FindCloser() { ::FindClose(find_); }
  FindCloser(const FindCloser&) = delete;
  FindCloser& operator=(const FindCloser&) = delete;

private:
  HANDLE find_;
};

std::wstring EveryNameIn(const std::string& hostFolder) {
  const char last = hostFolder.back();
  // "C:" is the current folder of drive C, which "C:\*" would not be.
  return WideText(last == '\\' || last == '/' || last == ':' ? hostFolder + "*" : hostFolder + "\\*");
}

bool IsFolder(const std::string& hostFolder) {
  const DWORD attr = ::GetFileAttributesW(WideText(hostFolder).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void AddIfMatching(const WIN32_FIND_DATAW& data, std::string_view wildcard, std::vector<FolderEntry>& entries) {
  std::string name = Utf8Text(data.cFileName);
  if (!MatchesWildcard(wildcard, name)) return;
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::uint64_t size = folder ? 0 : (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  entries.push_back({std::move(name), data.dwFileAttributes, size});
}

}  // namespace

bool WinHost::ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                                std::vector<FolderEntry>& entries) {
  if (hostFolder.empty()) return false;
  WIN32_FIND_DATAW data{};
  // FindExInfoBasic: no short names are looked up, let alone reported.
  const HANDLE find = ::FindFirstFileExW(EveryNameIn(hostFolder).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // A folder with no entry at all (a drive's empty root) is read, not missing.
  if (find == win32::kInvalidHandle) return ::GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(hostFolder);
  const FindCloser closer(find);
  do AddIfMatching(data, wildcard, entries);
  while (::FindNextFileW(find, &data));
  return ::GetLastError() == ERROR_NO_MORE_FILES;
}

bool WinHost::FileExists(const std::string& path) {
  return !path.empty() && RegularFileInfo(WideText(path)).has_value();
}

// --- Path attributes -----------------------------------------------------------------------------
// The attribute word of a path on Windows: the system's own, which is the word directory
// search reports.
std::optional<std::uint32_t> WinHost::PathAttributes(const std::string& path, FolderNameCache* names) {
  if (path.empty()) return std::nullopt;
  // Under Wine a name that is not there costs a read of its whole folder: a run's listing of
  // the folder answers for it.
  if (ListedAbsent(names, path)) return std::nullopt;
  const DWORD attr = ::GetFileAttributesW(WideText(path).c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attr;
}

// --- Kinds, names and new folders ----------------------------------------------------------------
namespace {

// The codes that say nothing lies at a path, or that a part on the way is no folder.
bool SaysMissing(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return true;
    default:
      return false;
  }
}

// Nothing there reads as the C runtime's look at a path words each of those codes: ENOENT.
PathLook LookFailed(DWORD error) {
  if (SaysMissing(error)) return {PathKind::Missing, 0, LibraryText(ERROR_FILE_NOT_FOUND)};
  return {PathKind::Unknown, 0, LibraryText(error)};
}

// The path without the separators after its last part (a root keeps its own), which the C
// runtime's look at a path passes over: "items.rpq\" names the file, as it did there.
std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':')
    path.remove_suffix(1);
  return path;
}

PathLook LookAt(const std::string& hostPath, Links links) {
  const std::wstring wide = WideText(WithoutTrailingSeparators(hostPath));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return LookFailed(::GetLastError());
  DWORD attributes = data.dwFileAttributes;
  std::uint64_t length = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (links == Links::NotFollowed) return {PathKind::Other, 0, {}};
    const UniqueHandle target = OpenForAttributes(wide);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!target.Valid() || !::GetFileInformationByHandle(target.Get(), &information))
      return LookFailed(::GetLastError());
    attributes = information.dwFileAttributes;
    length = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {PathKind::Folder, 0, {}};
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return {PathKind::Other, 0, {}};
  return {PathKind::File, length, {}};
}

// Makes the folder and its parents, as Host::MakeFolders says.
bool MakeFolderAndParents(const std::string& hostPath, std::string& reason) {
  static const FolderMaking kWindows{
      "\\/",
      [](const std::string& path) { return LookAt(path, Links::Followed); },
      [](const std::string& path, bool& standing, std::string& why) {
        if (::CreateDirectoryW(WideText(path).c_str(), nullptr)) return true;
        const DWORD error = ::GetLastError();
        standing = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        why = LibraryText(error);
        return false;
      },
  };
  return MakeFoldersWith(hostPath, kWindows, reason);
}

}  // namespace

PathLook WinHost::LookAtPath(const std::string& hostPath, Links links) { return LookAt(hostPath, links); }

bool WinHost::ReadFolderNames(const std::string& hostFolder, std::vector<std::string>& names, std::string& reason) {
  if (hostFolder.empty()) {
    reason = LibraryText(ERROR_PATH_NOT_FOUND);
    return false;
  }
  WIN32_FIND_DATAW data{};
  const HANDLE find = ::FindFirstFileExW(EveryNameIn(hostFolder).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == win32::kInvalidHandle) {
    const DWORD error = ::GetLastError();
    // A folder with no entry at all (a drive's empty root) is read, not missing.
    if (error == ERROR_FILE_NOT_FOUND && IsFolder(hostFolder)) return true;
    reason = LibraryText(error);
    return false;
  }
  const FindCloser closer(find);
  do {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8Text(name));
  } while (::FindNextFileW(find, &data));
  const DWORD error = ::GetLastError();
  if (error == ERROR_NO_MORE_FILES) return true;
  reason = LibraryText(error);
  return false;
}

bool WinHost::MakeFolders(const std::string& hostPath, std::string& reason) {
  return MakeFolderAndParents(hostPath, reason);
}

// --- Folders that take new files -----------------------------------------------------------------
// Whether a folder takes new files on Windows: an open of the folder that asks for the right
// to add a file to it, which the folder's security and a write-protected volume refuse.
bool WinHost::FolderWritable(const std::string& folder) {
  const UniqueHandle handle(::CreateFileW(WideText(folder).c_str(), FILE_ADD_FILE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.Valid()) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT;
}

FolderRightsRemedy HostFolderRightsRemedy() { return FolderRightsRemedy::RunAsAdministrator; }

// --- Free room on a disk -------------------------------------------------------------------------
// Free room on a disk on Windows: what GetDiskFreeSpaceExW says this caller may still use.
std::optional<std::uint64_t> WinHost::FreeDiskSpace(const std::string& folder) {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(WideText(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

// --- Output folders ------------------------------------------------------------------------------
// Each part of a path below the folder is opened without following a link and held open until
// the file is in place; a part that is a link (a reparse point) is refused.
namespace {

// The system's reason for an error code, as a failure of this host gives it.
std::string FailureReason(DWORD error) { return WindowsFailure({}, error).reason; }

// Opens a folder, or the link standing where one is expected, without following a link.
// Held without delete sharing, the handle keeps the folder from being renamed or replaced
// by a link until the file is in place.
UniqueHandle OpenFolderPart(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Why the open part cannot be entered, or nothing when it is a plain folder.
std::optional<std::string> EnterRefusal(const UniqueHandle& part) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(part.Get(), &information)) return FailureReason(GetLastError());
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return "it is a link (a reparse point), which is not followed";
  }
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FailureReason(ERROR_DIRECTORY);
  return std::nullopt;
}

// The key of an open file; nothing when the system does not tell.
std::optional<OutputFileKey> KeyOf(const UniqueHandle& file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
  return OutputFileKey{information.dwVolumeSerialNumber,
                       (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

class WinOutputFolder final : public HostOutputFolder {
public:
  explicit WinOutputFolder(std::string path) : path_(std::move(path)) {}

  std::optional<OutputFileKey> Existing(const std::vector<std::string>& parts) override {
    if (!folder_.Valid()) return std::nullopt;
    std::wstring path = wide_;
    for (const std::string& part : parts) path += L'\\' + WideText(part);
    const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) return std::nullopt;
    return KeyOf(file);
  }

  OutputWrite WriteFile(const std::vector<std::string>& parts, std::span<const std::uint8_t> bytes) override {
    // The folder is made by the first write, so that a run that writes nothing leaves none.
    if (!folder_.Valid()) {
      if (std::optional<OutputRefusal> refusal = Open()) return std::move(*refusal);
    }
    // Paths are shown as the user typed the folder: no "./" before a member of the current one.
    std::string shown = path_.empty() ? "" : path_ + "/";
    std::wstring at = wide_;
    std::vector<UniqueHandle> held;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      shown += parts[i];
      at += L'\\' + WideText(parts[i]);
      if (!CreateDirectoryW(at.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return OutputRefusal{shown, "cannot create the folder: " + FailureReason(GetLastError())};
      }
      UniqueHandle part = OpenFolderPart(at);
      if (!part.Valid()) return OutputRefusal{shown, "cannot enter the folder: " + FailureReason(GetLastError())};
      if (const std::optional<std::string> refusal = EnterRefusal(part)) {
        return OutputRefusal{shown, "cannot enter the folder: " + *refusal};
      }
      held.push_back(std::move(part));
      shown += "/";
    }
    shown += parts.back();
    // The bytes go to a new file beside the target, moved over it at the end: a link lying at
    // the target is replaced, never written through.
    const std::wstring target = at + L'\\' + WideText(parts.back());
    const std::wstring partial =
        at + L"\\." + WideText(parts.back()) + L"." + std::to_wstring(GetCurrentProcessId()) + L".rpq-partial";
    UniqueHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!file.Valid()) return OutputRefusal{shown, "cannot write the file: " + FailureReason(GetLastError())};
    DWORD error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, DWORD{1} << 30));
      DWORD written = 0;
      if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr)) error = GetLastError();
      else if (written == 0) error = ERROR_WRITE_FAULT;
      else done += written;
    }
    const std::optional<OutputFileKey> key = KeyOf(file);
    if (!key && error == 0) error = GetLastError();
    if (!file.Close() && error == 0) error = GetLastError();
    if (error == 0 && !MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) error = GetLastError();
    if (error != 0) {
      DeleteFileW(partial.c_str());
      return OutputRefusal{shown, "cannot write the file: " + FailureReason(error)};
    }
    return *key;
  }

private:
  std::optional<OutputRefusal> Open() {
    const std::string folderText = path_.empty() ? "." : path_;
    if (std::string reason; !MakeFolderAndParents(folderText, reason))
      return OutputRefusal{folderText, "cannot create the folder: " + reason};
    const std::wstring wide = WideText(folderText);
    UniqueHandle folder(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.Valid()) return OutputRefusal{folderText, "cannot open the folder: " + FailureReason(GetLastError())};
    wide_ = wide;
    folder_ = std::move(folder);
    return std::nullopt;
  }

  std::string path_;
  std::wstring wide_;
  // The folder itself, named by the caller and so followed when it is a link, held open
  // like the folders below it.
  UniqueHandle folder_;
};

}  // namespace

std::unique_ptr<HostOutputFolder> WinHost::OpenOutputFolder(const std::string& path) {
  return std::make_unique<WinOutputFolder>(path);
}

std::optional<std::string> WinHost::OutputNameProblem(const std::vector<std::string>& parts) {
  for (const std::string& part : parts)
    if (const std::optional<std::string> problem = WindowsNameProblem(part)) return "\"" + part + "\" " + *problem;
  return std::nullopt;
}

}  // namespace pellorin
