#include "platform/posix/HostAttributes.h"

#include <sys/xattr.h>

#include "platform/FindFile.h"

namespace pellorin {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t StoredAttributes(const std::string& hostPath) {
  char buffer[64];
  ssize_t got = getxattr(hostPath.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
  if (got <= 0) return 0;  // no such attribute, or a file system without them
  return ParseDosAttrib(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace

std::uint32_t ParseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
  std::uint32_t bits = 0;
  std::size_t i = 2;
  for (; i < value.size() && value[i] != '\0'; ++i) {
    int digit = HexDigit(value[i]);
    if (digit < 0 || i >= 10) return 0;
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  return i > 2 ? bits : 0;
}

std::uint32_t HostAttributes(const std::string& hostPath, std::string_view name, const struct stat& st) {
  bool folder = S_ISDIR(st.st_mode);
  std::uint32_t attr = StoredAttributes(hostPath) & ~faDirectory;
  if (folder) attr |= faDirectory;
  else attr |= faArchive;
  if (!folder && !S_ISREG(st.st_mode)) attr |= faDevice;
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") attr |= faHidden;
  return attr;
}

std::optional<std::uint32_t> HostAttributes(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0 && lstat(hostPath.c_str(), &st) != 0) return std::nullopt;
  std::string_view name = hostPath;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return HostAttributes(hostPath, name, st);
}

}  // namespace pellorin
