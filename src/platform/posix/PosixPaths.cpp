// The Linux host's paths, one division of the back end:
//  - the Wine prefix (WinePrefix.h) and the mapping of Windows-style paths to host paths
//    (Host::ToHostPath, HostPathLookup.h), each part matched without regard to letter case;
//  - the drives of the prefix (Host::LogicalDrives);
//  - a path with its links resolved (Host::RealPath, realpath(3));
//  - the program's own file (Host::ExecutablePath, StartedProgramPath, IsOwnProgramFile).
#include <sys/auxv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Drives.h"
#include "platform/ExecutablePath.h"
#include "platform/OwnProgramFile.h"
#include "platform/WinPath.h"
#include "platform/posix/FolderNames.h"
#include "platform/posix/HostPathLookup.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/WinePrefix.h"

namespace pellorin {

// --- Windows-style paths on the host -------------------------------------------------------------
const char kPathSeparator = '/';

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// An lstat that the mapping made, kept in case its path is the one the mapping gives.
struct Looked {
  std::string path;  // "" while none is made
  int error = 0;
  struct stat st {};
};

bool Exists(const std::string& path, Looked& looked) {
  looked.path = path;
  looked.error = lstat(path.c_str(), &looked.st) == 0 ? 0 : errno;
  return looked.error == 0;
}

std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    if (i > start) parts.push_back(path.substr(start, i - start));
  }
  return parts;
}

std::string Join(const std::string& base, std::string_view part) {
  if (base.empty()) return std::string(part);
  if (base.back() == '/') return base + std::string(part);
  return base + "/" + std::string(part);
}

}  // namespace

std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

namespace {

// ToHostPath's mapping, through a run's folder names when given; lookup also gets the lstat of
// the path it gives, when one of those the mapping made was of it (a path that exists as
// spelled, or a new name in an existing folder).
std::string MapToHost(std::string_view path, FolderNameCache* names, HostPathLookup* lookup) {
  std::string base;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    char letter = static_cast<char>(rest[0] | 0x20);
    base = WinePrefix() + "/dosdevices/" + letter + ":";
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsSeparator(rest.front())) {
    base = "/";
  }

  // The longest leading part that exists as spelled is taken whole, found from the end: a
  // path that exists costs one lookup, a new file in an existing folder two. Only the parts
  // after it are matched without regard to case, as each one's folder lists them.
  const std::vector<std::string_view> parts = SplitParts(rest);
  std::vector<std::string> prefixes;
  prefixes.reserve(parts.size());
  for (std::string_view part : parts) prefixes.push_back(Join(prefixes.empty() ? base : prefixes.back(), part));
  Looked whole;  // of the path as spelled
  Looked last;
  std::size_t exact = parts.size();
  while (exact > 0 && !Exists(prefixes[exact - 1], exact == parts.size() ? whole : last)) --exact;
  if (exact > 0) base = prefixes[exact - 1];

  bool resolving = true;
  for (std::size_t i = exact; i < parts.size(); ++i) {
    if (resolving && i > exact && Exists(Join(base, parts[i]), last)) {
      base = Join(base, parts[i]);
      continue;
    }
    if (resolving) {
      // The folder's own lookup, made just now, stands for the stat that its names are checked by
      // (not a link's: that is not the folder's).
      const bool folderLooked = last.path == base && last.error == 0 && S_ISDIR(last.st.st_mode);
      std::string match = CaseMatchIn(names, base, parts[i], folderLooked ? &last.st : nullptr);
      if (!match.empty()) {
        base = Join(base, match);
        continue;
      }
      resolving = false;
    }
    base = Join(base, parts[i]);
  }
  if (EndsInSeparator(path) && !base.empty() && base.back() != '/') base += '/';
  if (lookup != nullptr) {
    // (Never one of a path with a separator at its end: that asks for a folder through it.)
    const Looked* known = base.empty() ? nullptr : whole.path == base ? &whole : last.path == base ? &last : nullptr;
    if (known != nullptr) {
      lookup->error = known->error;
      lookup->st = known->st;
    } else {
      lookup->error = lstat(base.c_str(), &lookup->st) == 0 ? 0 : errno;
    }
  }
  return base;
}

}  // namespace

std::string PosixHost::ToHostPath(std::string_view path) { return MapToHost(path, nullptr, nullptr); }

std::string MapToHostPath(std::string_view path, FolderNameCache* names) { return MapToHost(path, names, nullptr); }

HostPathLookup LookUpHostPath(std::string_view path, FolderNameCache* names) {
  HostPathLookup lookup;
  lookup.path = MapToHost(path, names, &lookup);
  return lookup;
}

// --- Drives --------------------------------------------------------------------------------------
// The drives of a Wine prefix: its dosdevices folder, where Wine keeps one link per drive
// letter ("c:" to "../drive_c", "z:" to "/") beside its device and port links.
std::vector<std::string> PosixHost::LogicalDrives() {
  std::vector<std::string> roots;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(WinePrefix() + "/dosdevices", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() != 2 || name[1] != ':' || name[0] < 'a' || name[0] > 'z') continue;
    std::error_code notFolder;
    if (!std::filesystem::is_directory(entry->path(), notFolder)) continue;
    roots.push_back(std::string(1, static_cast<char>(name[0] - 'a' + 'A')) + ":\\");
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

// --- Links resolved ------------------------------------------------------------------------------
std::optional<std::string> PosixHost::RealPath(const std::string& hostPath) {
  char* real = realpath(hostPath.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string path(real);
  std::free(real);
  return path;
}

// --- The program's own file ----------------------------------------------------------------------
namespace fs = std::filesystem;

std::string PosixHost::ExecutablePath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

std::string StartedProgramPath() {
  const std::string self = ExecutablePath();
  // The path that the starter handed to the system, as it gave it: after the shell's search
  // of PATH, and not resolved through links. A loader started by hand passes its own.
  const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started == nullptr || started[0] == '\0') return self;
  std::error_code error;
  const fs::path whole = fs::absolute(started, error).lexically_normal();
  if (error || !fs::equivalent(whole, self, error) || error) return self;
  return whole.string();
}

// --- The program's own file names ----------------------------------------------------------------
bool IsOwnProgramFile(std::string_view name) { return name == "Pellorin.exe" || name == "Pellorin"; }

}  // namespace pellorin
