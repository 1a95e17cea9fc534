// A run's folder names: each folder listed once, then kept true by the names the run makes and
// removes, and listed again when its last write or creation time shows that someone else
// changed it (or put another folder in its place).
#include "platform/FolderNameRun.h"

#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/NtfsOrder.h"
#include "platform/WinPath.h"
#include "platform/win32/ExactCaseFolder.h"
#include "platform/win32/FolderNames.h"
#include "platform/win32/WideText.h"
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

struct RunNames {
  std::mutex lock;
  int runs = 0;
  std::unordered_map<std::string, KnownFolder> folders;
};

RunNames& Names() {
  static RunNames names;
  return names;
}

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

// Applies change to the names kept of folder, if a run keeps them, and stamps them with the
// folder's state after it.
void ChangeKnownNames(const std::string& folder, const std::function<void(std::set<std::u16string>&)>& change) {
  RunNames& run = Names();
  const std::lock_guard hold(run.lock);
  if (run.runs == 0) return;
  const auto known = run.folders.find(folder);
  if (known == run.folders.end()) return;
  if (!StampOf(folder, known->second.stamp)) {
    run.folders.erase(known);
    return;
  }
  change(known->second.names);
}

}  // namespace

FolderNameRun::FolderNameRun() {
  RunNames& run = Names();
  const std::lock_guard hold(run.lock);
  ++run.runs;
}

FolderNameRun::~FolderNameRun() {
  RunNames& run = Names();
  const std::lock_guard hold(run.lock);
  if (--run.runs == 0) run.folders.clear();
}

bool ListedAbsent(const std::string& path, std::wstring* exactCaseFolder) {
  const std::string folder = ExtractFilePath(path);
  const std::string name = ExtractFileName(path);
  if (name.empty() || name.find_first_of("*?<>\"") != std::string::npos) return false;
  RunNames& run = Names();
  const std::lock_guard hold(run.lock);
  if (run.runs == 0) return false;
  Stamp now;
  if (!StampOf(folder, now)) return false;
  KnownFolder& known = run.folders[folder];
  if (!Same(known.stamp, now) || known.names.empty()) {
    known.names.clear();
    // Listed after the stamp: a change while it is read makes the next look read it again.
    if (!List(folder, known.names)) {
      run.folders.erase(folder);
      return false;
    }
    known.stamp = now;
    known.exactCase = ExactCaseFolder(folder);
  }
  if (known.names.contains(NtfsSortKey(name))) return false;
  if (exactCaseFolder != nullptr) *exactCaseFolder = known.exactCase;
  return true;
}

void NoteNameCreated(const std::string& folder, std::string_view name) {
  ChangeKnownNames(folder, [name](std::set<std::u16string>& names) { names.insert(NtfsSortKey(name)); });
}

void NoteNameRemoved(const std::string& folder, std::string_view name) {
  ChangeKnownNames(folder, [name](std::set<std::u16string>& names) { names.erase(NtfsSortKey(name)); });
}

void NoteNameRenamed(const std::string& folder, std::string_view from, std::string_view to) {
  ChangeKnownNames(folder, [from, to](std::set<std::u16string>& names) {
    names.erase(NtfsSortKey(from));
    names.insert(NtfsSortKey(to));
  });
}

}  // namespace pellorin
