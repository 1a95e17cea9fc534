#include "platform/PathAttributes.h"

#include "platform/posix/HostAttributes.h"
#include "platform/WinPath.h"

namespace pellorin {

std::optional<std::uint32_t> PathAttributes(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return HostAttributes(ToHostPath(path));
}

}  // namespace pellorin
