#pragma once
// Free room on a disk, as much of it as this process may fill: for telling a full disk from
// the other reasons a copy fails.
#include <cstdint>
#include <optional>
#include <string>

namespace pellorin {

// Host::FreeDiskSpace of the host in use (see platform/Host.h).
std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder);

}  // namespace pellorin
