#pragma once
// The syncs that reached the system, for a test that a host's syncs are the system's: a power
// cut of the fault injection believes the host, so it cannot see a sync that does nothing.
// Linking this takes over the system's sync calls for the test program (fdatasync and fsync on
// Linux, FlushFileBuffers on Windows): each is recorded, then made.
#include <cstdint>
#include <string>
#include <vector>

namespace pellorin::test {

// The files and folders synced since the last call, in order, each by SyncedIdentity.
std::vector<std::uint64_t> TakeSystemSyncs();
// The identity of the file or folder at path (its device and inode, its volume and index), as
// the syncs are recorded.
std::uint64_t SyncedIdentity(const std::string& path);

}  // namespace pellorin::test
