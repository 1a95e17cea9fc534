// The drives of a Wine prefix: its dosdevices folder, where Wine keeps one link per drive
// letter ("c:" to "../drive_c", "z:" to "/") beside its device and port links.
#include "platform/Drives.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/WinPath.h"
#include "platform/posix/PosixHost.h"
#include "platform/posix/WinePrefix.h"

namespace pellorin {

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

}  // namespace pellorin
