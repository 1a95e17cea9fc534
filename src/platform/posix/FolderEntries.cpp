// Directory search's folder reading on Linux: readdir, with each matching entry's attribute
// word made from its stat and its stored DOS attributes.
#include "platform/FolderEntries.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/FindFile.h"
#include "platform/Wildcard.h"
#include "platform/WinPath.h"
#include "platform/posix/HostAttributes.h"
#include "platform/posix/PosixHost.h"

namespace pellorin {
namespace {

class DirCloser {
public:
  explicit DirCloser(DIR* dir) : dir_(dir) {}
  ~DirCloser() { closedir(dir_); }
  DirCloser(const DirCloser&) = delete;
  DirCloser& operator=(const DirCloser&) = delete;

private:
  DIR* dir_;
};

}  // namespace

bool PosixHost::ReadFolderEntries(const std::string& hostFolder, std::string_view wildcard,
                                  std::vector<FolderEntry>& entries) {
  DIR* dir = opendir(hostFolder.c_str());
  if (dir == nullptr) return false;
  DirCloser closer(dir);
  const std::string prefix = hostFolder.back() == '/' ? hostFolder : hostFolder + "/";
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!MatchesWildcard(wildcard, name)) continue;
    std::string hostPath = prefix + std::string(name);
    struct stat st {};
    // A dangling link is still an entry: it shows as a file, as its link would on Windows.
    if (stat(hostPath.c_str(), &st) != 0 && lstat(hostPath.c_str(), &st) != 0) continue;
    const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    entries.push_back({std::string(name), HostAttributes(hostPath, name, st), size});
  }
  return true;
}

bool PosixHost::FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return stat(ToHostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace pellorin
