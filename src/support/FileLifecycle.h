#pragma once
// Making, shortening, syncing and removing files: what a rollback journal needs besides the
// file access layer, which opens existing files only. Paths are host paths; like the rest of
// the layer, nothing here reports or throws beyond its result.
#include <cstdint>
#include <string>

#include "support/FileAccess.h"

namespace pellorin {

// Creates a new file for reading and writing; fails (INVALID_HANDLE_VALUE) when the path
// exists already. The handle holds the file locked exclusively against the layer's other
// openers (FileOpenRW sharing modes) until it is closed; on Windows against every opener
// but one that only reads and lets others write (mode 0x40), and it can be removed. Writes
// are not write-through: the caller syncs with FileSync.
FileHandle FileCreateNew(const std::string& hostPath);

// Sets the file's length (cutting or extending it); the position is left where it was.
bool FileTruncate(FileHandle handle, std::uint32_t length);

// Waits until the file's data and length are on the disk (on Windows only through a handle
// opened for writing).
bool FileSync(FileHandle handle);

// Removes the file's name; the folder still has to be synced for that to survive a power cut
// (SyncFolderOf, platform/FolderSync.h). On Windows a file that is still open goes when its
// last handle is closed; until then its name can be neither opened nor made anew.
bool FileRemove(const std::string& hostPath);

}  // namespace pellorin
