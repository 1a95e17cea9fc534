#pragma once
// Inside the file access layer: a handle is the address of the HostFile it owns.
#include <memory>

#include "platform/Host.h"
#include "support/FileAccess.h"

namespace pellorin {

// The handle that owns the file from now on; INVALID_HANDLE_VALUE for none.
FileHandle AdoptHostFile(std::unique_ptr<HostFile> file);
// The file a handle owns; null for 0 and INVALID_HANDLE_VALUE.
HostFile* HostFileOf(FileHandle handle);

}  // namespace pellorin
