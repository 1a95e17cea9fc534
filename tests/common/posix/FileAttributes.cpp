/*
 * Sets file attributes on Linux: read-only by clearing the three write bits of the mode (0644
 * becomes 0444), other bits as text in an extended attribute.
 */
#include "common/FileAttributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <stdexcept>

namespace pellorin::test {

void SetReadOnly(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || ::chmod(path.c_str(), status.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
    throw std::runtime_error("cannot make " + path + " read-only");
}

bool SetAttributeBits(const std::string& path, std::uint32_t bits) {
  char text[16];
  // At most "0x" and eight digits, which fits; 0x21 gives length 4, stored without the terminating
  // null.
  const int length = std::snprintf(text, sizeof text, "0x%x", bits);
  return ::setxattr(path.c_str(), "user.DOSATTRIB", text, static_cast<std::size_t>(length), 0) == 0;
}

}  // namespace pellorin::test
