// The Windows host's folders, one division of the back end:
//  - folder reading for directory search (Host::ReadFolderEntries, Host::FileExists);
//  - the attribute word of a path (Host::PathAttributes);
//  - whether a folder takes new files (Host::FolderWritable) and the free room on its disk
//    (Host::FreeDiskSpace).
// Syncing a folder is the host's own call, in WinHost.cpp.
#include "platform/DiskSpace.h"
#include "platform/FindFile.h"
#include "platform/FolderEntries.h"
#include "platform/FolderWritable.h"
#include "platform/PathAttributes.h"
#include "platform/Wildcard.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/FolderNames.h"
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
std::optional<std::uint32_t> WinHost::PathAttributes(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Under Wine a name that is not there costs a read of its whole folder: a run's listing of
  // the folder answers for it.
  if (ListedAbsent(path)) return std::nullopt;
  const DWORD attr = ::GetFileAttributesW(WideText(path).c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attr;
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

}  // namespace pellorin
