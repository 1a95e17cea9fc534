/*
 * Checks and converts member names purely as text, without looking at the file system.
 * MemberPathProblem has to accept a name before MemberPathParts splits it for use as a path;
 * MemberNameOf goes the other way.
 */
#include "MemberPath.h"

namespace pellorin::rpq {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The step past the last character closes the last part, so "a\b" gives two parts, "a\" gives "a"
// and an empty one, and an empty name gives one empty part.
std::vector<std::string_view> SplitParts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::optional<std::string> MemberPathProblem(std::string_view name) {
  // Has to come first, since front() needs at least one character.
  if (name.empty()) return "the name is empty";
  if (IsSeparator(name.front())) return "the name is absolute (it starts with a separator)";
  // "c:items" is refused as well as "c:\items".
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
    return "the name is absolute (it starts with a drive letter)";
  }
  for (const std::string_view part : SplitParts(name)) {
    if (part.empty()) return "the name has an empty part (a doubled or trailing separator)";
    if (part == "." || part == "..") return "the name has a \"" + std::string(part) + "\" part";
  }
  return std::nullopt;
}

std::vector<std::string> MemberPathParts(std::string_view name) {
  std::vector<std::string> parts;
  for (const std::string_view part : SplitParts(name)) parts.emplace_back(part);
  return parts;
}

std::string MemberNameOf(std::string_view relativePath) {
  std::string name(relativePath);
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

}  // namespace pellorin::rpq
