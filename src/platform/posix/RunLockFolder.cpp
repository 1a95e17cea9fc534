#include "platform/posix/RunLockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pellorin {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// /tmp is shared by every account: the folder is ours only when it is a real folder (no
// link), owned by us and closed to everyone else.
std::string PrivateTempFolder() {
  const std::string folder = "/tmp/pellorin-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0)
    return {};
  return folder;
}

}  // namespace

std::string RunLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsFolder(runtime)) return runtime;
  return PrivateTempFolder();
}

}  // namespace pellorin
