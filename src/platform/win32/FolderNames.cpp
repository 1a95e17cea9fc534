// A run's folder names (Host::NewFolderNameCache): each folder listed once, then kept true by
// the names the run makes and removes, and listed again when its last write or creation time
// shows that someone else changed it (or put another folder in its place).
#include "platform/win32/FolderNames.h"

#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/NtfsOrder.h"
#include "platform/WinPath.h"
#include "platform/win32/ExactCaseFolder.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {
namespace {

struct Stamp {
  FILETIME created{};
  FILETIME written{};
};

bool operator==(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

struct KnownFolder {
  Stamp stamp;
  std::set<std::u16string> names;  // in the volume's upper case, as it matches them
  std::wstring exactCase;          // the folder in Wine's exact-case form (ExactCaseFolder.h), as listed
};

// The cache of this host: what WinHost::NewFolderNameCache makes, and so every cache that
// reaches these calls.
struct KnownFolders final : FolderNameCache {
  std::unordered_map<std::string, KnownFolder> folders;
};

KnownFolders& Known(FolderNameCache& names) { return static_cast<KnownFolders&>(names); }

bool StampOf(const std::string& folder, Stamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(WideText(folder).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return false;
  stamp = {data.ftCreationTime, data.ftLastWriteTime};
  return true;
}

bool Same(const Stamp& a, const Stamp& b) { return a.created == b.created && a.written == b.written; }

bool List(const std::string& folder, std::set<std::u16string>& names) {
  WIN32_FIND_DATAW data{};
  const HANDLE find = ::FindFirstFileExW(WideText(folder + "*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == win32::kInvalidHandle) return false;
  do names.insert(NtfsSortKey(Utf8Text(data.cFileName)));
  while (::FindNextFileW(find, &data));
  const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
  ::FindClose(find);
  return complete;
}

// Applies change to the names that the cache keeps of folder, if there is a cache and it keeps
// them, and stamps them with the folder's state after it.
void ChangeKnownNames(FolderNameCache* names, const std::string& folder,
                      const std::function<void(std::set<std::u16string>&)>& change) {
  if (names == nullptr) return;
  KnownFolders& cache = Known(*names);
  const auto known = cache.folders.find(folder);
  if (known == cache.folders.end()) return;
  if (!StampOf(folder, known->second.stamp)) {
    cache.folders.erase(known);
    return;
  }
  change(known->second.names);
}

}  // namespace

std::unique_ptr<FolderNameCache> WinHost::NewFolderNameCache() { return std::make_unique<KnownFolders>(); }

bool ListedAbsent(FolderNameCache* names, const std::string& path, std::wstring* exactCaseFolder) {
  if (names == nullptr) return false;
  const std::string folder = ExtractFilePath(path);
  const std::string name = ExtractFileName(path);
  if (name.empty() || name.find_first_of("*?<>\"") != std::string::npos) return false;
  Stamp now;
  if (!StampOf(folder, now)) return false;
  KnownFolders& cache = Known(*names);
  KnownFolder& known = cache.folders[folder];
  if (!Same(known.stamp, now) || known.names.empty()) {
    known.names.clear();
    // Listed after the stamp: a change while it is read makes the next look read it again.
    if (!List(folder, known.names)) {
      cache.folders.erase(folder);
      return false;
    }
    known.stamp = now;
    known.exactCase = ExactCaseFolder(folder);
  }
  if (known.names.contains(NtfsSortKey(name))) return false;
  if (exactCaseFolder != nullptr) *exactCaseFolder = known.exactCase;
  return true;
}

void NoteNameCreated(FolderNameCache* names, const std::string& folder, std::string_view name) {
  ChangeKnownNames(names, folder, [name](std::set<std::u16string>& known) { known.insert(NtfsSortKey(name)); });
}

void NoteNameRemoved(FolderNameCache* names, const std::string& folder, std::string_view name) {
  ChangeKnownNames(names, folder, [name](std::set<std::u16string>& known) { known.erase(NtfsSortKey(name)); });
}

void NoteNameRenamed(FolderNameCache* names, const std::string& folder, std::string_view from, std::string_view to) {
  ChangeKnownNames(names, folder, [from, to](std::set<std::u16string>& known) {
    known.erase(NtfsSortKey(from));
    known.insert(NtfsSortKey(to));
  });
}

}  // namespace pellorin
