#pragma once
// The file access layer's sharing modes, kept with advisory whole-file locks (flock) that the
// program's own opens honour: an opener that shares nothing takes an exclusive lock, any
// sharing opener a shared one, and an open whose lock is already held the other way fails as
// a sharing violation. Locks go with the descriptor: closing it releases them.
#include <cstdint>
#include <optional>

namespace pellorin {

enum class ShareLock { Exclusive, Shared };

// The lock for the sharing field of an open mode (bits 4-7): 0 and 1 share nothing, 2 to 4
// share reading, writing or both; above 4 is no valid mode (nothing).
std::optional<ShareLock> ShareLockForMode(std::uint32_t mode);

// Takes the lock on fd without waiting; false when another open holds a lock that conflicts.
bool TakeShareLock(int fd, ShareLock lock);

}  // namespace pellorin
