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

// A hold on a whole file, taken without waiting: a lock over every byte from offset 0 to the
// largest offset (those past the end included), owned by the handle (not the process), so
// that holds of different handles meet in this process as in another. An Updating hold
// (exclusive) conflicts with any other hold; Reading holds (shared) only with an Updating
// one. It refuses no open. On Windows it is LockFileEx(LOCKFILE_FAIL_IMMEDIATELY, plus
// LOCKFILE_EXCLUSIVE_LOCK for Updating) over offset 0, length 2^64 - 1, which also makes
// other handles' writes (and, for Updating, reads) of the file fail while held; on Linux an
// open file description lock (F_OFD_SETLK, F_WRLCK or F_RDLCK, whole file), apart from the
// sharing locks of FileOpenRW. The handle must be open for reading, and for an Updating hold
// also for writing. False when another handle's hold conflicts (or the call fails). A handle
// takes at most one hold at a time (Windows does not convert locks): FileReleaseHold, or
// closing the handle, ends it.
enum class Hold { Reading, Updating };
bool FileTakeHold(FileHandle handle, Hold hold);
bool FileReleaseHold(FileHandle handle);

// FileTakeHold(handle, Hold::Updating), tried again while other handles' holds refuse it,
// for up to kUpdatingHoldPatienceMs: readers hold a file only while they load what they read
// (an archive's Open), so a hold that refuses for longer belongs to an update under way. An
// update that took its hold without waiting would be refused whenever a reader happened to
// be loading. False when a hold still refuses it after that, or the call fails otherwise.
inline constexpr unsigned kUpdatingHoldPatienceMs = 500;
bool FileTakeUpdatingHold(FileHandle handle);

// The file's identity on its file system, the same for every handle of the file for as long
// as it exists, and another for a file made anew under the same name: on Linux a digest of
// the device and inode numbers (st_dev, st_ino), on Windows of the volume serial number and
// the 128-bit file ID (GetFileInformationByHandleEx, FileIdInfo; the 32-bit serial and the
// 64-bit index where a file system gives no FileIdInfo). A file system may give a removed
// file's identity to a new file. False when it cannot be had.
bool FileIdentity(FileHandle handle, std::uint64_t& identity);

// Renames from to to, replacing a file that to names (both host paths, in one folder); the
// folder still has to be synced for that to survive a power cut.
bool FileRename(const std::string& from, const std::string& to);

// Removes the file's name; the folder still has to be synced for that to survive a power cut
// (SyncFolderOf, platform/FolderSync.h). On Windows a file that is still open goes when its
// last handle is closed; until then its name can be neither opened nor made anew.
bool FileRemove(const std::string& hostPath);

}  // namespace pellorin
