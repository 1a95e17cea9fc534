#include "platform/PathAttributes.h"

#include "platform/posix/HostAttributes.h"
#include "platform/posix/HostPathLookup.h"
#include "platform/posix/PosixHost.h"

namespace pellorin {

std::optional<std::uint32_t> PosixHost::PathAttributes(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // The mapping has mostly looked at the entry already.
  const HostPathLookup lookup = LookUpHostPath(path);
  if (!lookup.Found()) return std::nullopt;
  return HostAttributesFrom(lookup.path, lookup.st);
}

}  // namespace pellorin
