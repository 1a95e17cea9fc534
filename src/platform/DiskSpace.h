#pragma once
// Free room on a disk, as much of it as this process may fill: for telling a full disk from
// the other reasons a copy fails.
#include <cstdint>
#include <optional>
#include <string>

namespace pellorin {

// The bytes that this process may still write on the disk that holds folder (a Windows-style
// or host path, platform/WinPath); nothing when the folder cannot be looked at.
std::optional<std::uint64_t> FreeDiskSpace(const std::string& folder);

}  // namespace pellorin
