/*
 * Builds a file's Windows attribute word from its stat, its name and hex text kept in an extended
 * attribute. The path lookups end in HostAttributesWith, which merges the stored bits with what
 * the host shows. Reads by path and by descriptor both go through StoredValue, which consults a
 * process-wide, mutex-guarded list of devices that keep no such attributes.
 */
#include "platform/posix/HostAttributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/FindFile.h"

namespace pellorin {
namespace {

// The devices whose file systems answered that they keep no user attributes: they answer so
// for every file, so one answer stands for all.
struct NoAttributeDevices {
  std::mutex lock;
  std::vector<dev_t> devices;
};

constexpr const char* kStoredName = "user.DOSATTRIB";

NoAttributeDevices& Devices() {
  static NoAttributeDevices devices;
  return devices;
}

bool KeepsNoUserAttributes(dev_t device) {
  NoAttributeDevices& known = Devices();
  const std::lock_guard hold(known.lock);
  return std::find(known.devices.begin(), known.devices.end(), device) != known.devices.end();
}

// The value that read gets, unless the device is known to keep none.
template <typename Read>
ssize_t StoredValue(dev_t device, const Read& read) {
  // Fails just as the real call would, so callers need not know that it was skipped.
  if (KeepsNoUserAttributes(device)) {
    errno = ENOTSUP;
    return -1;
  }
  const ssize_t got = read();
  // Other errors, such as ENODATA, concern one file and must not mark the whole device.
  if (got < 0 && errno == ENOTSUP) {
    NoAttributeDevices& known = Devices();
    const std::lock_guard hold(known.lock);
    known.devices.push_back(device);
    // Set again because the locking and the push_back may have changed errno, which callers read.
    errno = ENOTSUP;
  }
  return got;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t StoredAttributes(const std::string& hostPath, dev_t device) {
  char buffer[64];
  // A value longer than the buffer fails with ERANGE and so counts as no stored bits.
  ssize_t got = StoredAttributesValue(hostPath, device, buffer, sizeof buffer);
  if (got <= 0) return 0;  // no such attribute, or a file system without them
  return ParseDosAttrib(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace

ssize_t StoredAttributesValue(const std::string& hostPath, dev_t device, char* value, std::size_t size) {
  return StoredValue(device, [&] { return getxattr(hostPath.c_str(), kStoredName, value, size); });
}

ssize_t StoredAttributesValue(int fd, dev_t device, char* value, std::size_t size) {
  return StoredValue(device, [&] { return fgetxattr(fd, kStoredName, value, size); });
}

std::uint32_t ParseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
  std::uint32_t bits = 0;
  std::size_t i = 2;
  for (; i < value.size() && value[i] != '\0'; ++i) {
    int digit = HexDigit(value[i]);
    // The index includes the two prefix characters, so a ninth digit, at index 10, is refused
    // before it could shift bits out.
    if (digit < 0 || i >= 10) return 0;
    // "0x21" gives 2, then 0x21.
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  return i > 2 ? bits : 0;
}

std::uint32_t HostAttributes(const std::string& hostPath, std::string_view name, const struct stat& st) {
  return HostAttributesWith(StoredAttributes(hostPath, st.st_dev), name, st);
}

std::uint32_t HostAttributesWith(std::uint32_t stored, std::string_view name, const struct stat& st) {
  bool folder = S_ISDIR(st.st_mode);
  // The stat alone decides the folder bit; other stored bits stay, as the rules below only add to
  // them.
  std::uint32_t attr = stored & ~faDirectory;
  if (folder) attr |= faDirectory;
  else attr |= faArchive;
  if (!folder && !S_ISREG(st.st_mode)) attr |= faDevice;
  // Goes by the owner's write bit, not by what the calling user may do.
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") attr |= faHidden;
  return attr;
}

std::optional<std::uint32_t> HostAttributes(const std::string& hostPath) {
  struct stat own {};
  if (lstat(hostPath.c_str(), &own) != 0) return std::nullopt;
  return HostAttributesFrom(hostPath, own);
}

std::uint32_t HostAttributesFrom(const std::string& hostPath, const struct stat& own) {
  struct stat st = own;
  // A link is its target; one that leads nowhere counts as a file.
  if (S_ISLNK(own.st_mode) && stat(hostPath.c_str(), &st) != 0) st = own;
  // The entry's own name, not a link target's, decides whether it is hidden: "/games/.q/" gives
  // ".q", while "/" gives an empty name, which hides nothing.
  std::string_view name = hostPath;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return HostAttributes(hostPath, name, st);
}

}  // namespace pellorin
