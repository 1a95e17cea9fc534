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
// openers (FileOpenRW sharing modes) until it is closed. Writes are not write-through: the
// caller syncs with FileSync.
FileHandle FileCreateNew(const std::string& hostPath);

// Sets the file's length (cutting or extending it); the position is left where it was.
bool FileTruncate(FileHandle handle, std::uint32_t length);

// Waits until the file's data and length are on the disk.
bool FileSync(FileHandle handle);

// The hold of an update: the whole file for this handle alone, taken without waiting. It is
// an exclusive lock over every byte from offset 0 to the largest offset (those past the
// end included), owned by the handle (not the process), so that it conflicts with the hold
// of any other handle, in this process or another. It refuses no open; on Windows, where it
// is LockFileEx(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY) over offset 0, length
// 2^64 - 1, it also makes other handles' reads and writes of the file fail while held; on
// Linux it is an open file description lock (F_OFD_SETLK, F_WRLCK, whole file), apart from
// the sharing locks of FileOpenRW. The handle must be open for writing. False when another
// handle holds it (or the call fails); taking it again on the same handle succeeds. Released
// by FileReleaseHold or when the handle is closed.
bool FileTakeHold(FileHandle handle);
bool FileReleaseHold(FileHandle handle);

// The file's identity on its file system, the same for every handle of the file for as long
// as it exists, and another for a file made anew under the same name: on Linux a digest of
// the device and inode numbers (st_dev, st_ino), on Windows of the volume serial number and
// the 128-bit file ID (GetFileInformationByHandleEx, FileIdInfo). A file system may give a
// removed file's identity to a new file. False when it cannot be had.
bool FileIdentity(FileHandle handle, std::uint64_t& identity);

// Renames from to to, replacing a file that to names (both host paths, in one folder); the
// folder still has to be synced for that to survive a power cut.
bool FileRename(const std::string& from, const std::string& to);

// Removes the file's name; the folder still has to be synced for that to survive a power cut
// (SyncFolderOf, platform/FolderSync.h).
bool FileRemove(const std::string& hostPath);

}  // namespace pellorin
