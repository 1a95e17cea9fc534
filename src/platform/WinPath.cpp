/*
 * Works on separators in path texts without touching the disk. SeparatorOf picks the style,
 * ChosenFolderText appends it where needed, and WithTrailingSeparator and JoinPath build on the
 * two, so a joined path keeps its folder's style.
 */
#include "platform/WinPath.h"

namespace pellorin {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StartsWithDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

bool EndsInSeparator(std::string_view path) { return !path.empty() && IsSeparator(path.back()); }

char SeparatorOf(std::string_view text) {
  // Reading at i - 1 keeps the unsigned index from wrapping on an empty text.
  for (std::size_t i = text.size(); i > 0; --i)
    if (IsSeparator(text[i - 1])) return text[i - 1];
  return StartsWithDriveLetter(text) ? '\\' : kPathSeparator;
}

std::string WithTrailingSeparator(std::string_view folder) {
  // Without this check ChosenFolderText would make a lone separator of it.
  if (folder.empty()) return {};
  return ChosenFolderText(folder);
}

std::string JoinPath(std::string_view folder, std::string_view relative) {
  const char separator = SeparatorOf(folder);
  std::string path = WithTrailingSeparator(folder);
  // "D:" with "a/b" gives "D:\a\b".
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
  // Cuts where ExtractFilePath does, so the two results joined give the path back.
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return std::string(path.substr(i));
  return std::string(path);
}

}  // namespace pellorin
