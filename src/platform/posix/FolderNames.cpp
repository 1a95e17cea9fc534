// A run's folder names (Host::NewFolderNameCache): each folder read once, then kept true by the
// names the run creates, and read again when its modification time shows that someone else
// changed it.
#include "platform/posix/FolderNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/posix/PosixHost.h"

namespace pellorin {
namespace {

// One name in each letter case class: the name as listed, and how many entries share its class.
using CaseClasses = std::unordered_map<std::string, std::pair<std::string, int>>;

struct KnownFolder {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  CaseClasses names;
};

// The cache of this host: what PosixHost::NewFolderNameCache makes, and so every cache that
// reaches these calls.
struct KnownFolders final : FolderNameCache {
  std::unordered_map<std::string, KnownFolder> folders;
};

KnownFolders& Known(FolderNameCache& names) { return static_cast<KnownFolders&>(names); }

// "/games/q/" and "/games/q" are one folder; "" is the current one.
std::string KeyOf(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder.empty() ? std::string(".") : std::string(folder);
}

bool ForEachName(const std::string& key, const std::function<void(std::string_view)>& take) {
  DIR* dir = opendir(key.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) take(entry->d_name);
  closedir(dir);
  return true;
}

void AddName(CaseClasses& names, std::string_view name) {
  auto [at, added] = names.try_emplace(AsciiUpperCase(name), std::string(name), 0);
  ++at->second.second;
}

bool Unchanged(const KnownFolder& known, const struct stat& st) {
  return known.device == st.st_dev && known.inode == st.st_ino && known.modified.tv_sec == st.st_mtim.tv_sec &&
         known.modified.tv_nsec == st.st_mtim.tv_nsec;
}

void Stamp(KnownFolder& known, const struct stat& st) {
  known.device = st.st_dev;
  known.inode = st.st_ino;
  known.modified = st.st_mtim;
}

// The folder's names as the cache keeps them, read now when they are not known or out of date;
// nullptr when the folder cannot be read. folderStat: its stat when the caller has just made it.
const KnownFolder* KnownNames(KnownFolders& cache, const std::string& key, const struct stat* folderStat) {
  struct stat st {};
  if (folderStat != nullptr) st = *folderStat;
  else if (stat(key.c_str(), &st) != 0) return nullptr;
  KnownFolder& known = cache.folders[key];
  if (Unchanged(known, st)) return &known;
  known.names.clear();
  if (!ForEachName(key, [&known](std::string_view name) { AddName(known.names, name); })) {
    cache.folders.erase(key);
    return nullptr;
  }
  Stamp(known, st);
  return &known;
}

}  // namespace

std::unique_ptr<FolderNameCache> PosixHost::NewFolderNameCache() { return std::make_unique<KnownFolders>(); }

std::string CaseMatchIn(FolderNameCache* names, const std::string& folder, std::string_view part,
                        const struct stat* folderStat) {
  const std::string key = KeyOf(folder);
  if (names != nullptr) {
    const KnownFolder* known = KnownNames(Known(*names), key, folderStat);
    if (known == nullptr) return {};
    const auto found = known->names.find(AsciiUpperCase(part));
    return found != known->names.end() && found->second.second == 1 ? found->second.first : std::string{};
  }
  std::string found;
  int matches = 0;
  ForEachName(key, [&](std::string_view name) {
    if (!EqualNoCase(name, part)) return;
    found = name;
    ++matches;
  });
  return matches == 1 ? found : std::string{};
}

namespace {

// Applies change to the names that the cache keeps of folder, if there is a cache and it keeps
// them, and stamps them with the folder's state after it; a change that cannot keep them true
// (it returns false) drops them, to be read afresh.
void ChangeKnownNames(FolderNameCache* names, const std::string& folder, const std::function<bool(CaseClasses&)>& change) {
  if (names == nullptr) return;
  KnownFolders& cache = Known(*names);
  const std::string key = KeyOf(folder);
  const auto known = cache.folders.find(key);
  if (known == cache.folders.end()) return;
  struct stat st {};
  if (stat(key.c_str(), &st) != 0) {
    cache.folders.erase(known);
    return;
  }
  if (!change(known->second.names)) {
    cache.folders.erase(known);
    return;
  }
  Stamp(known->second, st);
}

}  // namespace

void NoteNameCreated(FolderNameCache* names, const std::string& folder, std::string_view name) {
  ChangeKnownNames(names, folder, [name](CaseClasses& classes) {
    AddName(classes, name);
    return true;
  });
}

namespace {

bool RemoveName(CaseClasses& names, std::string_view name) {
  const auto found = names.find(AsciiUpperCase(name));
  // The spelling of a twin that stays is not kept: only a name alone in its class goes.
  if (found == names.end() || found->second.second != 1 || found->second.first != name) return false;
  names.erase(found);
  return true;
}

}  // namespace

void NoteNameRemoved(FolderNameCache* names, const std::string& folder, std::string_view name) {
  ChangeKnownNames(names, folder, [name](CaseClasses& classes) { return RemoveName(classes, name); });
}

void NoteNameRenamed(FolderNameCache* names, const std::string& folder, std::string_view from, std::string_view to,
                     bool replaced) {
  ChangeKnownNames(names, folder, [from, to, replaced](CaseClasses& classes) {
    if (!RemoveName(classes, from)) return false;
    if (!replaced) AddName(classes, to);
    return true;
  });
}

}  // namespace pellorin
