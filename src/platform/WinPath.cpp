#include "platform/WinPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/AsciiCase.h"

namespace pellorin {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StartsWithDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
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

// The one entry of folder whose name equals part without regard to ASCII case, or "" when
// there is none or more than one.
std::string FindCaseInsensitive(const std::string& folder, std::string_view part) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  int matches = 0;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (EqualNoCase(name, part)) {
      found = name;
      ++matches;
    }
  }
  closedir(dir);
  return matches == 1 ? found : std::string{};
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

bool EndsInSeparator(std::string_view path) { return !path.empty() && IsSeparator(path.back()); }

char SeparatorOf(std::string_view text) {
  for (std::size_t i = text.size(); i > 0; --i)
    if (IsSeparator(text[i - 1])) return text[i - 1];
  return StartsWithDriveLetter(text) ? '\\' : kPathSeparator;
}

std::string WithTrailingSeparator(std::string_view folder) {
  if (folder.empty()) return {};
  return ChosenFolderText(folder);
}

std::string JoinPath(std::string_view folder, std::string_view relative) {
  const char separator = SeparatorOf(folder);
  std::string path = WithTrailingSeparator(folder);
  for (char c : relative) path += IsSeparator(c) ? separator : c;
  return path;
}

std::string ChosenFolderText(std::string_view folder) {
  std::string text(folder);
  if (!EndsInSeparator(text)) text += SeparatorOf(text);
  return text;
}

std::string ExtractFilePath(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return std::string(path.substr(0, i));
  return {};
}

std::string ExtractFileName(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return std::string(path.substr(i));
  return std::string(path);
}

std::string ToHostPath(std::string_view path) {
  std::string base;
  std::string_view rest = path;
  if (StartsWithDriveLetter(rest)) {
    char letter = static_cast<char>(rest[0] | 0x20);
    base = WinePrefix() + "/dosdevices/" + letter + ":";
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsSeparator(rest.front())) {
    base = "/";
  }

  bool resolving = true;
  for (std::string_view part : SplitParts(rest)) {
    std::string exact = Join(base, part);
    if (resolving && !Exists(exact)) {
      std::string match = FindCaseInsensitive(base, part);
      if (!match.empty()) {
        base = Join(base, match);
        continue;
      }
      resolving = false;
    }
    base = std::move(exact);
  }
  if (EndsInSeparator(path) && !base.empty() && base.back() != '/') base += '/';
  return base;
}

}  // namespace pellorin
