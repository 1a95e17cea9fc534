// Free room on a disk on Windows: what GetDiskFreeSpaceExW says this caller may still use.
#include "platform/DiskSpace.h"

#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

std::optional<std::uint64_t> WinHost::FreeDiskSpace(const std::string& folder) {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(WideText(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

}  // namespace pellorin
