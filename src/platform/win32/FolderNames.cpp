// A run's folder names (Host::NewFolderNameCache): each folder listed once, then kept true by
// the names the run makes and removes, and listed again when its last write or creation time
// shows that someone else changed it (or put another folder in its place).
#include "platform/win32/FolderNames.h"

#include <algorithm>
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
  const std::string name = ExtractFileName(path);
  return ListedAbsentIn(names, ExtractFilePath(path), {&name, 1}, exactCaseFolder)[0];
}

std::vector<bool> ListedAbsentIn(FolderNameCache* names, const std::string& folder,
                                 std::span<const std::string> fileNames, std::wstring* exactCaseFolder) {
  std::vector<bool> absent(fileNames.size(), false);
  auto askable = [](const std::string& name) {
    return !name.empty() && name.find_first_of("*?<>\"") == std::string::npos;
  };
  if (names == nullptr || std::none_of(fileNames.begin(), fileNames.end(), askable)) return absent;
  Stamp now;
  if (!StampOf(folder, now)) return absent;
  KnownFolders& cache = Known(*names);
  KnownFolder& known = cache.folders[folder];
  if (!Same(known.stamp, now) || known.names.empty()) {
    known.names.clear();
    // Listed after the stamp: a change while it is read makes the next look read it again.
    if (!List(folder, known.names)) {
      cache.folders.erase(folder);
      return absent;
    }
    known.stamp = now;
    known.exactCase = ExactCaseFolder(folder);
  }
  for (std::size_t i = 0; i < fileNames.size(); ++i)
    absent[i] = askable(fileNames[i]) && !known.names.contains(NtfsSortKey(fileNames[i]));
  if (exactCaseFolder != nullptr && std::find(absent.begin(), absent.end(), true) != absent.end())
    *exactCaseFolder = known.exactCase;
  return absent;
}

void NoteNameCreated(FolderNameCache* names, const std::string& folder, std::string_view name) {
  ChangeKnownNames(names, folder, [name](std::set<std::u16string>& known) { known.insert(NtfsSortKey(name)); });
}

void NoteNameRemoved(FolderNameCache* names, const std::string& folder, std::string_view name) {
  ChangeKnownNames(names, folder, [name](std::set<std::u16string>& known) { known.erase(NtfsSortKey(name)); });
}

void NoteNameRenamed(FolderNameCache* names, const std::string& folder, std::string_view from, std::string_view to) {
  const std::pair<std::string, std::string> one{from, to};
  NoteNamesRenamed(names, folder, {&one, 1});
}

void NoteNamesRenamed(FolderNameCache* names, const std::string& folder,
                      std::span<const std::pair<std::string, std::string>> renames) {
  ChangeKnownNames(names, folder, [renames](std::set<std::u16string>& known) {
    for (const auto& [from, to] : renames) {
      known.erase(NtfsSortKey(from));
      known.insert(NtfsSortKey(to));
    }
  });
}

}  // namespace pellorin
