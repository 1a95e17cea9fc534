// The attribute word of a path on Windows: the system's own, which is the word directory
// search reports.
#include "platform/PathAttributes.h"

#include "platform/win32/FolderNames.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinHost.h"
#include "platform/win32/Windows.h"

namespace pellorin {

std::optional<std::uint32_t> WinHost::PathAttributes(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Under Wine a name that is not there costs a read of its whole folder: a run's listing of
  // the folder answers for it.
  if (ListedAbsent(path)) return std::nullopt;
  const DWORD attr = ::GetFileAttributesW(WideText(path).c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attr;
}

}  // namespace pellorin
