#include "platform/WinPath.h"

namespace pellorin {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool EndsInSeparator(std::string_view path) { return !path.empty() && IsSeparator(path.back()); }

std::string WithTrailingSeparator(std::string_view folder) {
  std::string text(folder);
  if (!text.empty() && !EndsInSeparator(text)) text += kPathSeparator;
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

}  // namespace pellorin
