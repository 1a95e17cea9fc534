#pragma once
// Inside the file access layer: handles are host descriptors.
#include "support/FileAccess.h"

namespace pellorin {

inline bool ValidFd(FileHandle handle) { return handle > 0 && handle <= 0x7FFFFFFF; }
inline int Fd(FileHandle handle) { return static_cast<int>(handle); }

// The descriptor as a handle; descriptor 0 is moved to another number first, because a
// handle of 0 means "no file". Closes fd and gives INVALID_HANDLE_VALUE when it cannot.
FileHandle AdoptFd(int fd);

}  // namespace pellorin
