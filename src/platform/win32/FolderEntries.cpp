// Directory search's folder reading on Windows: FindFirstFileExW over every name, matched here
// against the long names only (the system would also match 8.3 short names), with the
// attribute word the system keeps for each entry.
#include "platform/FolderEntries.h"

#include "platform/FindFile.h"
#include "platform/Wildcard.h"
#include "platform/win32/FileInfo.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {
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

}  // namespace pellorin
